#pragma once

#include <chrono>
#include <functional>

namespace nivora::testing {

// Waits for `condition`, letting `pump` process events (Qt's, a run loop's, or nothing) between
// looks, until `timeout`. For outcomes that depend on a real X server and window manager: the
// deadline is generous and only bounds a failure; it is never a timing assertion.
bool waitFor(const std::function<bool()>& condition, std::chrono::milliseconds timeout = std::chrono::seconds(20),
             const std::function<void()>& pump = {});

}  // namespace nivora::testing
