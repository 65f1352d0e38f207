#pragma once

#include <cstddef>
#include <deque>
#include <mutex>

#include "support/serial_queue.h"

namespace nivora::testing {

// A serial queue that runs nothing until the test says so, on the test's own thread.
class ManualSerialQueue final : public SerialQueue {
 public:
  void async(Task task) override {
    std::lock_guard lock(mutex_);
    tasks_.push_back(std::move(task));
  }

  // Runs queued tasks, including those they queue, until none is left. Returns how many ran.
  std::size_t runUntilIdle() {
    std::size_t ran = 0;
    while (runNext()) ++ran;
    return ran;
  }

  bool runNext() {
    Task task;
    {
      std::lock_guard lock(mutex_);
      if (tasks_.empty()) return false;
      task = std::move(tasks_.front());
      tasks_.pop_front();
    }
    task();
    return true;
  }

  std::size_t pendingCount() const {
    std::lock_guard lock(mutex_);
    return tasks_.size();
  }

 private:
  mutable std::mutex mutex_;
  std::deque<Task> tasks_;
};

}  // namespace nivora::testing
