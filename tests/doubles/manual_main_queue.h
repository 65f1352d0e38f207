#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "support/main_queue.h"
#include "tests/doubles/fake_clock.h"

namespace nivora::testing {

// A main queue that runs nothing until the test says so. Delayed tasks become due on the fake
// clock; advance() moves the clock to each due time in turn and runs what is due then.
// post() may be called from any thread.
class ManualMainQueue final : public MainQueue {
 public:
  explicit ManualMainQueue(std::shared_ptr<FakeClock> clock) : clock_(std::move(clock)) {}

  void post(Task task) override { postAfter(Duration::zero(), std::move(task)); }
  void postAfter(Duration delay, Task task) override;

  // Runs every task due at the current time, including those they post. Returns how many ran.
  std::size_t runUntilIdle();
  // Moves the clock forward by `duration`, running each task at its due time, in due order.
  void advance(Duration duration);
  std::size_t pendingCount() const;

 private:
  struct Entry {
    TimePoint due;
    std::uint64_t order;
    Task task;
  };
  // The earliest task due at or before `limit`, removed from the queue.
  bool takeNext(TimePoint limit, Entry& next);

  std::shared_ptr<FakeClock> clock_;
  mutable std::mutex mutex_;
  std::vector<Entry> entries_;
  std::uint64_t nextOrder_ = 0;
};

}  // namespace nivora::testing
