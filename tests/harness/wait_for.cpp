/*
 * Polls a condition every two milliseconds until a steady-clock deadline, running the optional
 * pump before each check.
 */
#include "tests/harness/wait_for.h"

#include <thread>

namespace nivora::testing {

bool waitFor(const std::function<bool()>& condition, std::chrono::milliseconds timeout,
             const std::function<void()>& pump) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    if (pump) pump();
    if (condition()) return true;
    // The condition is checked before the deadline, so even a zero timeout looks once.
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

}  // namespace nivora::testing
