/*
 * Declares AppBridge, the QML face of the app model, and the services it is built from: the model,
 * the session factories, an icon lookup and a quit callback. Its properties read mirrors kept in
 * step with the model's published values. The child bridges are constant pointers owned through Qt
 * parenting, and the invokables pass requests straight to the model.
 */
#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/app_model.h"
#include "darodo/unlock_view_model.h"
#include "enrollment/enrollment_view_model.h"
#include "ui/app/launch_at_login_bridge.h"
#include "ui/camera/camera_bridge.h"
#include "ui/darodo/unlock_bridge.h"
#include "ui/enrollment/enrollment_bridge.h"
#include "ui/protection/application_catalog_bridge.h"
#include "ui/protection/protection_settings_bridge.h"
#include "ui/support/published_property.h"

namespace nivora::ui {

// Makes the face sessions the screens run: each presentation gets its own.
struct FaceSessionFactory {
  // Called once per enrollment screen, so sessions are never shared.
  std::function<std::shared_ptr<EnrollmentViewModel>()> makeEnrollment;
  std::function<std::shared_ptr<UnlockViewModel>()> makeUnlock;
};

// Moved into the bridge whole. The model must be set, since the constructor reads it at once;
// requestQuit may be empty.
struct AppBridgeServices {
  std::shared_ptr<AppModel> model;
  FaceSessionFactory sessions;
  // The icon the desktop shows for a file (an application's desktop entry).
  std::function<ApplicationIcon(const std::string& path)> iconForFile;
  // Asks the program to quit (the delegate guards it with the password).
  std::function<void()> requestQuit;
};

// The application model as the main window's screens see it. Main thread.
class AppBridge : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("The program makes the AppBridge around its model")
  Q_PROPERTY(bool hasProfile READ hasProfile NOTIFY hasProfileChanged)
  Q_PROPERTY(bool isSafeLockPresented READ isSafeLockPresented WRITE setSafeLockPresented NOTIFY isSafeLockPresentedChanged)
  Q_PROPERTY(bool isProtectionSettingsPresented READ isProtectionSettingsPresented WRITE setProtectionSettingsPresented
                 NOTIFY isProtectionSettingsPresentedChanged)
  // Empty when there is none.
  Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY errorMessageChanged)
  Q_PROPERTY(nivora::ui::CameraBridge* camera READ camera CONSTANT)
  Q_PROPERTY(nivora::ui::ProtectionSettingsBridge* settings READ settings CONSTANT)
  Q_PROPERTY(nivora::ui::ApplicationCatalogBridge* catalog READ catalog CONSTANT)
  Q_PROPERTY(nivora::ui::LaunchAtLoginBridge* launchAtLogin READ launchAtLogin CONSTANT)

 public:
  // Put into the model's error message when removing the profile fails for any reason other than
  // the item not being found.
  static constexpr const char* resetFailedMessage =
      "The face profile could not be removed. Try again after opening your computer normally.";

  explicit AppBridge(AppBridgeServices services, QObject* parent = nullptr);
  ~AppBridge() override;

  // The getters read the mirrors, not the model, so QML sees the value from the last notification.
  bool hasProfile() const { return hasProfile_.value(); }
  bool isSafeLockPresented() const { return isSafeLockPresented_.value(); }
  void setSafeLockPresented(bool presented);
  bool isProtectionSettingsPresented() const { return isProtectionSettingsPresented_.value(); }
  void setProtectionSettingsPresented(bool presented);
  // No message reads as an empty string.
  QString errorMessage() const { return errorMessage_.value(); }

  CameraBridge* camera() const { return camera_; }
  ProtectionSettingsBridge* settings() const { return settings_; }
  ApplicationCatalogBridge* catalog() const { return catalog_; }
  LaunchAtLoginBridge* launchAtLogin() const { return launchAtLogin_; }

  Q_INVOKABLE void refreshProfile() { services_.model->refreshProfile(); }
  Q_INVOKABLE void startProtectionMonitoring() { services_.model->startProtectionMonitoring(); }
  // Deletes the face profile; the home screen then shows its no-profile state, or the error.
  Q_INVOKABLE void resetProfile();
  // Clearing stores no message, which QML then reads as an empty string.
  Q_INVOKABLE void clearErrorMessage() { services_.model->errorMessage().set(std::nullopt); }
  Q_INVOKABLE void setProtectionEnabled(bool enabled) { services_.model->setProtectionEnabled(enabled); }
  // The QString identifier is converted to a std::string for the model.
  Q_INVOKABLE void setAppProtected(bool isProtected, const QString& bundleIdentifier) {
    services_.model->setAppProtected(isProtected, bundleIdentifier.toStdString());
  }
  Q_INVOKABLE void protectionConfigurationDidChange() { services_.model->protectionConfigurationDidChange(); }
  Q_INVOKABLE void quit();

  // A new session, owned by `owner` (the screen that shows it).
  Q_INVOKABLE nivora::ui::EnrollmentBridge* makeEnrollmentSession(QObject* owner);
  Q_INVOKABLE nivora::ui::UnlockBridge* makeUnlockSession(QObject* owner);

  const std::shared_ptr<AppModel>& model() const { return services_.model; }

 Q_SIGNALS:
  void hasProfileChanged();
  void isSafeLockPresentedChanged();
  void isProtectionSettingsPresentedChanged();
  void errorMessageChanged();

 private:
  // Must stay declared before the mirrors and bridges, because their initializers read
  // services_.model.
  AppBridgeServices services_;
  PublishedProperty<bool> hasProfile_;
  PublishedProperty<bool> isSafeLockPresented_;
  PublishedProperty<bool> isProtectionSettingsPresented_;
  // Converted from the model's optional text with toQString.
  PublishedProperty<std::optional<std::string>, QString> errorMessage_;
  // Raw pointers whose objects are deleted by Qt along with this parent.
  CameraBridge* camera_;
  ProtectionSettingsBridge* settings_;
  ApplicationCatalogBridge* catalog_;
  LaunchAtLoginBridge* launchAtLogin_;
};

}  // namespace nivora::ui
