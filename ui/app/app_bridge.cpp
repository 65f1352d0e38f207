/*
 * Builds the QML-facing bridge around the app model. Each PublishedProperty mirrors one model
 * value and emits the matching Qt change signal. Child bridges are parented to this object. Writes
 * from QML go back to the model only when they differ from the mirror. Profile reset, quit and
 * session making hand off to the model and the injected services.
 */
#include "ui/app/app_bridge.h"

#include "storage/face_profile_store_error.h"
#include "ui/app/launch_at_login_bridge.h"
#include "ui/camera/camera_bridge.h"
#include "ui/darodo/unlock_bridge.h"
#include "ui/enrollment/enrollment_bridge.h"
#include "ui/protection/application_catalog_bridge.h"
#include "ui/protection/protection_settings_bridge.h"

namespace nivora::ui {

// services_ is declared first, so it is moved in before the later initializers read
// services_.model. The child bridges get `this` as parent, so Qt deletes them with the bridge.
AppBridge::AppBridge(AppBridgeServices services, QObject* parent)
    : QObject(parent),
      services_(std::move(services)),
      hasProfile_(services_.model->hasProfile(), [this] { Q_EMIT hasProfileChanged(); }),
      isSafeLockPresented_(services_.model->isSafeLockPresented(), [this] { Q_EMIT isSafeLockPresentedChanged(); }),
      isProtectionSettingsPresented_(services_.model->isProtectionSettingsPresented(),
                                     [this] { Q_EMIT isProtectionSettingsPresentedChanged(); }),
      errorMessage_(services_.model->errorMessage(), [this] { Q_EMIT errorMessageChanged(); }, toQString),
      camera_(new CameraBridge(services_.model->camera(), this)),
      settings_(new ProtectionSettingsBridge(services_.model->protectionSettings(), this)),
      catalog_(new ApplicationCatalogBridge(services_.model->applicationCatalog(), services_.iconForFile, this)),
      launchAtLogin_(new LaunchAtLoginBridge(services_.model->launchAtLogin(), this)) {}

AppBridge::~AppBridge() = default;

// Setting the model value makes the mirror update and emit the change signal. Skipping equal
// values keeps QML bindings from echoing writes back.
void AppBridge::setSafeLockPresented(bool presented) {
  if (presented != isSafeLockPresented()) services_.model->isSafeLockPresented().set(presented);
}

void AppBridge::setProtectionSettingsPresented(bool presented) {
  if (presented != isProtectionSettingsPresented()) services_.model->isProtectionSettingsPresented().set(presented);
}

void AppBridge::resetProfile() {
  // The removal's result is either success or an error, and the two are told apart below.
  const auto removed = services_.model->profileStore()->remove();
  // A profile that is already gone is what the user asked for.
  if (removed || removed.error() == unexpectedStatus(keychain_status::itemNotFound)) {
    services_.model->refreshProfile();
  } else {
    // Sets the model's error, which QML then sees through errorMessage_ and its signal.
    services_.model->errorMessage().set(resetFailedMessage);
  }
}

void AppBridge::quit() {
  // With no quit callback supplied, this does nothing.
  if (services_.requestQuit) services_.requestQuit();
}

// Each call makes a fresh view model from the factory. The Qt parent `owner` deletes the bridge.
EnrollmentBridge* AppBridge::makeEnrollmentSession(QObject* owner) {
  return new EnrollmentBridge(services_.sessions.makeEnrollment(), owner);
}

UnlockBridge* AppBridge::makeUnlockSession(QObject* owner) {
  return new UnlockBridge(services_.sessions.makeUnlock(), owner);
}

}  // namespace nivora::ui
