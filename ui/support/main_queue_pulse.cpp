/*
 * Raises active at once and posts a main-queue task, reached through the QML engine's services,
 * that lowers it after duration seconds.
 */
#include "ui/support/main_queue_pulse.h"

#include <QPointer>
#include <QQmlEngine>

#include "ui/support/qml_services.h"

namespace nivora::ui {

MainQueuePulse::MainQueuePulse(QObject* parent) : QObject(parent) {}

void MainQueuePulse::setDuration(double seconds) {
  if (seconds == duration_) return;
  duration_ = seconds;
  Q_EMIT durationChanged();
}

void MainQueuePulse::trigger() {
  setActive(true);
  QPointer<MainQueuePulse> self(this);
  // The delay is read at trigger time, so a later change of duration does not move a reset already
  // posted.
  qmlServices(qmlEngine(this)).mainQueue->postAfter(nivora::seconds(duration_), [self] {
    if (self) self->setActive(false);
  });
}

void MainQueuePulse::setActive(bool active) {
  if (active == active_) return;
  active_ = active;
  Q_EMIT activeChanged();
}

}  // namespace nivora::ui
