#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace nivora::ui {

// A short flash: trigger() sets `active`, and `duration` seconds later a task on the program's
// main queue clears it. Resets are never cancelled, so the first one due ends the flash even
// when it was triggered again meanwhile.
class MainQueuePulse : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(bool active READ active NOTIFY activeChanged)
  Q_PROPERTY(double duration READ duration WRITE setDuration NOTIFY durationChanged)

 public:
  explicit MainQueuePulse(QObject* parent = nullptr);

  bool active() const { return active_; }
  double duration() const { return duration_; }
  void setDuration(double seconds);

  Q_INVOKABLE void trigger();

 Q_SIGNALS:
  void activeChanged();
  void durationChanged();

 private:
  void setActive(bool active);

  bool active_ = false;
  double duration_ = 0.24;
};

}  // namespace nivora::ui
