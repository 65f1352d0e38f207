/*
 * Posts a task to the main queue from the engine's services that emits elapsed after the delay.
 */
#include "ui/support/main_queue_delay.h"

#include <QPointer>
#include <QQmlEngine>

#include "ui/support/qml_services.h"

namespace nivora::ui {

MainQueueDelay::MainQueueDelay(QObject* parent) : QObject(parent) {}

void MainQueueDelay::start(double seconds) {
  // A destroyed object leaves the QPointer null, so the task emits nothing.
  QPointer<MainQueueDelay> self(this);
  qmlServices(qmlEngine(this)).mainQueue->postAfter(nivora::seconds(seconds), [self] {
    if (self) Q_EMIT self->elapsed();
  });
}

}  // namespace nivora::ui
