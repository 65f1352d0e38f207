#pragma once

#include <chrono>

namespace nivora {

using Duration = std::chrono::steady_clock::duration;
using TimePoint = std::chrono::steady_clock::time_point;

// Where logic reads the current time. Monotonic: releases and throttles must not jump with the wall clock.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual TimePoint now() const = 0;
};

class SystemClock final : public Clock {
 public:
  TimePoint now() const override { return std::chrono::steady_clock::now(); }
};

// Seconds as a duration, for the many fixed delays and limits the system states in seconds.
constexpr Duration seconds(double value) {
  return std::chrono::duration_cast<Duration>(std::chrono::duration<double>(value));
}

constexpr double toSeconds(Duration value) { return std::chrono::duration<double>(value).count(); }

}  // namespace nivora
