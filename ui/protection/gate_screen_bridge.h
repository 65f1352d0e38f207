#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include "platform/gate_window.h"

namespace nivora::ui {

// What the gate screen in the panel is given: the gated application's name and icon, and the two
// ways out. The callbacks run on the main thread, from the screen's own handlers; the panel is
// never destroyed from inside them (the protection controller releases it on a later turn).
class GateScreenBridge : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("The gate panel makes the GateScreenBridge for its screen")
  Q_PROPERTY(QString applicationName READ applicationName CONSTANT)
  // An icon-theme name or an absolute path, for ApplicationIconImage.
  Q_PROPERTY(QString applicationIcon READ applicationIcon CONSTANT)

 public:
  explicit GateScreenBridge(GateScreenContent content, QObject* parent = nullptr);

  QString applicationName() const { return name_; }
  QString applicationIcon() const { return icon_; }

  // The user was verified.
  Q_INVOKABLE void authenticated();
  // The user chose to go back to the other applications.
  Q_INVOKABLE void leave();

 private:
  GateScreenContent content_;
  QString name_;
  QString icon_;
};

}  // namespace nivora::ui
