/*
 * Runs posted and timed tasks on the thread that calls run or runUntil. post and postAfter fill
 * the queues under the mutex and wake the loop. The loop moves due timers into the ready queue and
 * runs one task at a time outside the lock, checking the stop flag, the deadline and the
 * predicate.
 */
#include "support/run_loop.h"

namespace nivora {

void RunLoop::post(Task task) {
  {
    std::lock_guard lock(mutex_);
    ready_.push_back(std::move(task));
  }
  wake_.notify_one();
}

void RunLoop::postAfter(Duration delay, Task task) {
  {
    std::lock_guard lock(mutex_);
    timed_.push(Timed{std::chrono::steady_clock::now() + delay, nextOrder_++, std::move(task)});
  }
  wake_.notify_one();
}

void RunLoop::run() {
  runUntil([] { return false; });
}

void RunLoop::stop() {
  {
    std::lock_guard lock(mutex_);
    stopRequested_ = true;
  }
  wake_.notify_one();
}

bool RunLoop::runUntil(const std::function<bool()>& done, std::optional<TimePoint> deadline) {
  if (done()) return true;
  for (;;) {
    Task task;
    {
      std::unique_lock lock(mutex_);
      for (;;) {
        if (stopRequested_) {
          // Clearing the flag means one stop() call ends only one run.
          stopRequested_ = false;
          return false;
        }
        const auto now = std::chrono::steady_clock::now();
        while (!timed_.empty() && timed_.top().due <= now) {
          // The cast is needed because top() is const; the moved-from entry is popped at once.
          // Timers due at the same moment run in posting order through order.
          ready_.push_back(std::move(const_cast<Timed&>(timed_.top()).task));
          timed_.pop();
        }
        if (!ready_.empty()) break;
        if (deadline && now >= *deadline) return false;
        std::optional<TimePoint> wakeAt = deadline;
        if (!timed_.empty() && (!wakeAt || timed_.top().due < *wakeAt)) wakeAt = timed_.top().due;
        if (wakeAt) {
          wake_.wait_until(lock, *wakeAt);
        } else {
          wake_.wait(lock);
        }
      }
      task = std::move(ready_.front());
      ready_.pop_front();
    }
    task();
    if (done()) return true;
  }
}

}  // namespace nivora
