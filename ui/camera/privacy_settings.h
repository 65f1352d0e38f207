#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <optional>

#include "ui/support/qml_services.h"

class QQmlEngine;
class QJSEngine;

namespace nivora::ui {

// A settings program and its arguments, started without a shell.
struct SettingsCommand {
  QString program;
  QStringList arguments;
  bool operator==(const SettingsCommand&) const = default;
};

// The settings program that shows camera access on the given desktop ($XDG_CURRENT_DESKTOP, a
// colon-separated list): the camera privacy page of GNOME's settings where it exists, the
// desktop's settings program elsewhere, none on a desktop without a known one (or when it is not
// installed).
std::optional<SettingsCommand> cameraSettingsCommand(const QString& currentDesktop,
                                                     const std::function<bool(const QString&)>& isInstalled);

// "OPEN PRIVACY SETTINGS" as QML calls it: PrivacySettings.openCameraSettings().
class PrivacySettings : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON
  Q_PROPERTY(bool available READ available CONSTANT)

 public:
  static PrivacySettings* create(QQmlEngine* engine, QJSEngine*);
  PrivacySettings(std::optional<SettingsCommand> command, ProgramLauncher launch);

  bool available() const { return command_.has_value(); }
  // Starts the settings program; false when there is none or it could not be started.
  Q_INVOKABLE bool openCameraSettings();

 private:
  std::optional<SettingsCommand> command_;
  ProgramLauncher launch_;
};

}  // namespace nivora::ui
