/*
 * Keeps each QML engine's services in a ServicesHolder that is a child object of the engine, so
 * the services are destroyed with it. Any service left empty is filled with the system's before it
 * is stored. qmlServices looks for the holder, creates one with the system's services for an
 * engine that has none, and falls back to one process-wide set when no engine is given.
 */
#include "ui/support/qml_services.h"

#include <QProcess>
#include <QQmlEngine>

#include "ui/support/qt_main_queue.h"

namespace nivora::ui {

namespace {

class ServicesHolder final : public QObject {
 public:
  ServicesHolder(QmlServices services, QObject* parent) : QObject(parent), services(std::move(services)) {}
  QmlServices services;
};

ServicesHolder* holderOf(QQmlEngine* engine) {
  return engine ? engine->findChild<ServicesHolder*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

QmlServices completed(QmlServices services) {
  if (!services.mainQueue) services.mainQueue = guiMainQueue();
  if (!services.reduceMotion) services.reduceMotion = ReduceMotionSetting::system();
  if (!services.launchProgram) {
    services.launchProgram = [](const QString& program, const QStringList& arguments) {
      return QProcess::startDetached(program, arguments);
    };
  }
  return services;
}

}  // namespace

QmlServices QmlServices::system() { return completed({}); }

std::shared_ptr<MainQueue> guiMainQueue() {
  static const std::shared_ptr<MainQueue> queue = std::make_shared<QtMainQueue>();
  return queue;
}

void installQmlServices(QQmlEngine& engine, QmlServices services) {
  // Deleting the earlier holder first keeps one holder per engine, so findChild then returns the
  // new services.
  delete holderOf(&engine);
  new ServicesHolder(completed(std::move(services)), &engine);
}

const QmlServices& qmlServices(QQmlEngine* engine) {
  if (auto* holder = holderOf(engine)) return holder->services;
  if (engine) return (new ServicesHolder(completed({}), engine))->services;
  static const QmlServices fallback = completed({});
  return fallback;
}

}  // namespace nivora::ui
