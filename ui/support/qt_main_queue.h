#pragma once

#include <QObject>
#include <QPointer>

#include "support/main_queue.h"

namespace nivora::ui {

// The program's main queue: tasks run on the thread of the Qt event loop (the GUI thread).
// post and postAfter may be called from any thread; delays are measured from the call.
class QtMainQueue final : public MainQueue {
 public:
  // Must be created on the GUI thread.
  QtMainQueue();
  ~QtMainQueue() override;
  QtMainQueue(const QtMainQueue&) = delete;
  QtMainQueue& operator=(const QtMainQueue&) = delete;

  void post(Task task) override;
  void postAfter(Duration delay, Task task) override;

 private:
  // Lives on the GUI thread; queued calls and timers are attached to it, so nothing runs once the
  // queue is gone.
  QPointer<QObject> receiver_;
};

}  // namespace nivora::ui
