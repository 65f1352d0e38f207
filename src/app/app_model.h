#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/launch_at_login_controller.h"
#include "app/main_window_presenter.h"
#include "app/protection_action_authorization.h"
#include "camera/camera_service.h"
#include "platform/application_directory.h"
#include "platform/login_item_service.h"
#include "platform/preferences.h"
#include "protection/app_protection_settings.h"
#include "protection/application_catalog.h"
#include "protection/application_protection_controller.h"
#include "recognition/feature_print_service.h"
#include "storage/face_profile_store.h"
#include "support/signal.h"

namespace nivora {

// What the model is built from: the shared services made by the program's entry point and the
// desktop services the logic runs on.
struct AppModelServices {
  std::shared_ptr<ProtectionActionAuthorization> actionAuthorization;
  std::shared_ptr<MainWindowPresenter> mainWindowPresenter;
  std::shared_ptr<CameraService> camera;
  std::shared_ptr<FeaturePrintService> featurePrintService;
  std::shared_ptr<Preferences> preferences;
  std::shared_ptr<ApplicationDirectory> applicationDirectory;
  std::shared_ptr<LoginItemService> loginItemService;
  ProtectionEnvironment protection;
};

// Wires the program together and owns every service for the life of the process. Protection
// starts while the model is made, with or without a profile. Every change that weakens protection
// passes through the action authorization; every configuration change reaches the protection
// controller. Main thread.
class AppModel : public std::enable_shared_from_this<AppModel> {
 public:
  static constexpr const char* profileReadFailedMessage = "The local face profile could not be read.";

  static std::shared_ptr<AppModel> create(std::shared_ptr<FaceProfileStore> profileStore, AppModelServices services);

  void refreshProfile();
  void startProtectionMonitoring();
  // On at once; off only after the account password.
  void setProtectionEnabled(bool enabled);
  // Added at once; removed only after the account password.
  void setAppProtected(bool isProtected, const std::string& bundleIdentifier);
  void protectionConfigurationDidChange();

  const Published<bool>& hasProfile() const { return hasProfile_; }
  Published<bool>& isSafeLockPresented() { return isSafeLockPresented_; }
  Published<bool>& isProtectionSettingsPresented() { return isProtectionSettingsPresented_; }
  Published<std::optional<std::string>>& errorMessage() { return errorMessage_; }
  // Heard whenever the model or a protection setting is about to change.
  Subscription subscribe(std::function<void()> onWillChange) const { return willChange_.subscribe(std::move(onWillChange)); }

  const std::shared_ptr<ProtectionActionAuthorization>& actionAuthorization() const { return actionAuthorization_; }
  const std::shared_ptr<MainWindowPresenter>& mainWindowPresenter() const { return mainWindowPresenter_; }
  const std::shared_ptr<CameraService>& camera() const { return camera_; }
  const std::shared_ptr<FaceProfileStore>& profileStore() const { return profileStore_; }
  const std::shared_ptr<FeaturePrintService>& featurePrintService() const { return featurePrintService_; }
  const std::shared_ptr<AppProtectionSettings>& protectionSettings() const { return protectionSettings_; }
  const std::shared_ptr<ApplicationCatalog>& applicationCatalog() const { return applicationCatalog_; }
  const std::shared_ptr<LaunchAtLoginController>& launchAtLogin() const { return launchAtLogin_; }
  const std::shared_ptr<ApplicationProtectionController>& protectionController() const { return protectionController_; }

 private:
  AppModel(std::shared_ptr<FaceProfileStore> profileStore, AppModelServices services);
  void start();

  std::shared_ptr<ProtectionActionAuthorization> actionAuthorization_;
  std::shared_ptr<MainWindowPresenter> mainWindowPresenter_;
  std::shared_ptr<CameraService> camera_;
  std::shared_ptr<FaceProfileStore> profileStore_;
  std::shared_ptr<FeaturePrintService> featurePrintService_;
  std::shared_ptr<AppProtectionSettings> protectionSettings_;
  std::shared_ptr<ApplicationCatalog> applicationCatalog_;
  std::shared_ptr<LaunchAtLoginController> launchAtLogin_;
  std::shared_ptr<ApplicationProtectionController> protectionController_;
  ProtectionEnvironment protectionEnvironment_;
  std::vector<Subscription> cancellables_;

  Signal<> willChange_;
  Published<bool> hasProfile_{false};
  Published<bool> isSafeLockPresented_{false};
  Published<bool> isProtectionSettingsPresented_{false};
  Published<std::optional<std::string>> errorMessage_;
};

}  // namespace nivora
