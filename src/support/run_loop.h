#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <queue>
#include <vector>

#include "support/main_queue.h"

namespace nivora {

// A main queue for programs without a windowing event loop (the terminal commands): the thread
// that calls run() becomes the main thread until stop() or the predicate says so.
class RunLoop final : public MainQueue {
 public:
  void post(Task task) override;
  void postAfter(Duration delay, Task task) override;

  // Runs tasks until stop() is called.
  void run();
  // Runs tasks until `done` returns true (checked after each task) or `deadline` passes.
  // Returns whether `done` became true.
  bool runUntil(const std::function<bool()>& done, std::optional<TimePoint> deadline = std::nullopt);
  void stop();

 private:
  struct Timed {
    TimePoint due;
    std::uint64_t order;
    Task task;
    bool operator>(const Timed& other) const {
      return due != other.due ? due > other.due : order > other.order;
    }
  };

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Task> ready_;
  std::priority_queue<Timed, std::vector<Timed>, std::greater<>> timed_;
  std::uint64_t nextOrder_ = 0;
  bool stopRequested_ = false;
};

}  // namespace nivora
