#include "ui/support/qt_main_queue.h"

#include <QMetaObject>
#include <QTimer>
#include <chrono>

namespace nivora::ui {

QtMainQueue::QtMainQueue() : receiver_(new QObject) {}

QtMainQueue::~QtMainQueue() { delete receiver_.data(); }

void QtMainQueue::post(Task task) {
  QMetaObject::invokeMethod(receiver_.data(), [task = std::move(task)] { task(); }, Qt::QueuedConnection);
}

void QtMainQueue::postAfter(Duration delay, Task task) {
  const auto due = std::chrono::steady_clock::now() + delay;
  // Timers belong to a thread: the timer is started on the GUI thread, for what is left of the delay.
  QMetaObject::invokeMethod(
      receiver_.data(),
      [receiver = receiver_, due, task = std::move(task)]() mutable {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(due - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
          task();
          return;
        }
        QTimer::singleShot(left, Qt::PreciseTimer, receiver.data(), std::move(task));
      },
      Qt::QueuedConnection);
}

}  // namespace nivora::ui
