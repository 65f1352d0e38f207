#pragma once

#include <functional>

#include "support/clock.h"

namespace nivora {

using Task = std::function<void()>;

// The thread that owns all state. Tasks run one at a time, in the order they became due.
// post and postAfter may be called from any thread.
class MainQueue {
 public:
  virtual ~MainQueue() = default;
  virtual void post(Task task) = 0;
  // Runs the task once `delay` has passed. Delayed tasks are never cancelled: each checks its
  // conditions when it runs.
  virtual void postAfter(Duration delay, Task task) = 0;
};

}  // namespace nivora
