/*
 * Picks the settings program that shows camera access on the running desktop and starts it for
 * QML. cameraSettingsCommand checks the desktop names in their order against a fixed table and
 * takes the first whose program is installed. create gives it the real environment variable and a
 * PATH lookup, and the singleton keeps that choice, so available never changes after creation.
 * openCameraSettings looks the program up again when it launches and passes the full path, or the
 * bare name when the lookup finds nothing, to the launcher.
 */
#include "ui/camera/privacy_settings.h"

#include <QStandardPaths>
#include <QtGlobal>

namespace nivora::ui {

namespace {

// Each desktop name maps to one settings program; only the GNOME, Unity and Budgie entries pass
// the camera page as an argument, the rest pass none.
struct DesktopSettings {
  const char* desktop;  // as named in XDG_CURRENT_DESKTOP
  SettingsCommand command;
};

const std::vector<DesktopSettings>& knownDesktops() {
  static const std::vector<DesktopSettings> table{
      {"GNOME", {QStringLiteral("gnome-control-center"), {QStringLiteral("camera")}}},
      {"Unity", {QStringLiteral("gnome-control-center"), {QStringLiteral("camera")}}},
      {"Budgie", {QStringLiteral("budgie-control-center"), {QStringLiteral("camera")}}},
      {"KDE", {QStringLiteral("systemsettings"), {}}},
      {"XFCE", {QStringLiteral("xfce4-settings-manager"), {}}},
      {"MATE", {QStringLiteral("mate-control-center"), {}}},
      {"X-Cinnamon", {QStringLiteral("cinnamon-settings"), {}}},
      {"LXQt", {QStringLiteral("lxqt-config"), {}}},
  };
  return table;
}

}  // namespace

std::optional<SettingsCommand> cameraSettingsCommand(const QString& currentDesktop,
                                                     const std::function<bool(const QString&)>& isInstalled) {
  // The variable's order wins over the table's: for "ubuntu:GNOME" the unknown "ubuntu" matches
  // nothing and "GNOME" gives gnome-control-center with "camera". Empty parts such as in "KDE::"
  // are skipped, and an empty or unset variable gives none.
  for (const QString& name : currentDesktop.split(u':', Qt::SkipEmptyParts)) {
    for (const auto& known : knownDesktops()) {
      // Case is ignored, so "gnome" matches too; a known desktop whose program is not installed
      // falls through to the later names.
      if (name.compare(QLatin1String(known.desktop), Qt::CaseInsensitive) == 0 && isInstalled(known.command.program)) {
        return known.command;
      }
    }
  }
  return std::nullopt;
}

PrivacySettings* PrivacySettings::create(QQmlEngine* engine, QJSEngine*) {
  const auto command = cameraSettingsCommand(qEnvironmentVariable("XDG_CURRENT_DESKTOP"), [](const QString& program) {
    return !QStandardPaths::findExecutable(program).isEmpty();
  });
  return new PrivacySettings(command, qmlServices(engine).launchProgram);
}

PrivacySettings::PrivacySettings(std::optional<SettingsCommand> command, ProgramLauncher launch)
    : command_(std::move(command)), launch_(std::move(launch)) {}

bool PrivacySettings::openCameraSettings() {
  // A missing command or an empty launcher reports false without trying to start anything.
  if (!command_ || !launch_) return false;
  const QString path = QStandardPaths::findExecutable(command_->program);
  return launch_(path.isEmpty() ? command_->program : path, command_->arguments);
}

}  // namespace nivora::ui
