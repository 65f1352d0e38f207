#pragma once

#include <chrono>

#include "support/clock.h"

namespace nivora::testing {

// A clock that moves only when told. Starts an hour after the epoch so that times before "now"
// stay representable.
class FakeClock final : public Clock {
 public:
  TimePoint now() const override { return now_; }
  void advance(Duration duration) { now_ += duration; }
  void set(TimePoint time) { now_ = time; }
  // A point relative to the clock's starting point, for tables of timelines.
  static TimePoint at(double secondsFromStart) { return start() + seconds(secondsFromStart); }
  static TimePoint start() { return TimePoint{} + std::chrono::hours(1); }

 private:
  TimePoint now_ = start();
};

}  // namespace nivora::testing
