/*
 * Implements a manually driven main queue. Posted tasks are stored with a due time on the fake
 * clock and a sequence number, and the test runs them with runUntilIdle or advance. takeNext picks
 * the earliest due task under the mutex and releases the lock before the task runs, so running
 * tasks may post more work.
 */
#include "tests/doubles/manual_main_queue.h"

#include <algorithm>

namespace nivora::testing {

void ManualMainQueue::postAfter(Duration delay, Task task) {
  std::lock_guard lock(mutex_);
  // The sequence number breaks ties between equal due times, so tasks due together run in the
  // order they were posted.
  entries_.push_back(Entry{clock_->now() + delay, nextOrder_++, std::move(task)});
}

bool ManualMainQueue::takeNext(TimePoint limit, Entry& next) {
  std::lock_guard lock(mutex_);
  auto earliest = std::min_element(entries_.begin(), entries_.end(), [](const Entry& a, const Entry& b) {
    return a.due != b.due ? a.due < b.due : a.order < b.order;
  });
  // Tasks due after the limit stay queued; with a limit of 10 and tasks due at 5 and 12, only the
  // first is taken.
  if (earliest == entries_.end() || earliest->due > limit) return false;
  next = std::move(*earliest);
  entries_.erase(earliest);
  return true;
}

std::size_t ManualMainQueue::runUntilIdle() {
  std::size_t ran = 0;
  Entry next;
  // The limit is read again on every pass and tasks do not move the clock, so zero-delay tasks
  // posted while running also run in this call.
  while (takeNext(clock_->now(), next)) {
    next.task();
    ++ran;
  }
  return ran;
}

void ManualMainQueue::advance(Duration duration) {
  const TimePoint target = clock_->now() + duration;
  Entry next;
  while (takeNext(target, next)) {
    // The clock only moves forward, so an overdue task runs at the current time. For example,
    // advance(1 s) with tasks due at +0.3 s and +0.7 s sets the clock to each of those times
    // before running its task.
    if (next.due > clock_->now()) clock_->set(next.due);
    next.task();
  }
  // After the last due task, the clock lands exactly on the target, even when no task was due at
  // all.
  clock_->set(target);
}

std::size_t ManualMainQueue::pendingCount() const {
  std::lock_guard lock(mutex_);
  return entries_.size();
}

}  // namespace nivora::testing
