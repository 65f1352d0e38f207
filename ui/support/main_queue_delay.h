#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace nivora::ui {

// A fixed delay on the program's main queue: start(seconds) emits elapsed() that much later.
// Delays are never cancelled (each checks its conditions when it runs), except that nothing is
// emitted once the object is gone.
class MainQueueDelay : public QObject {
  Q_OBJECT
  QML_ELEMENT

 public:
  explicit MainQueueDelay(QObject* parent = nullptr);

  Q_INVOKABLE void start(double seconds);

 Q_SIGNALS:
  void elapsed();
};

}  // namespace nivora::ui
