/*
 * Builds the program's services and keeps the state the views watch in step with them. create
 * constructs the model and only then calls start, because weak_from_this needs the owning
 * shared_ptr to exist. start loads the profile, starts protection, and routes every published
 * value and settings change into willChange_. Changes that weaken protection go through
 * actionAuthorization_ and take effect in its callback. Each applied change ends with
 * protectionConfigurationDidChange.
 */
#include "app/app_model.h"

namespace nivora {

std::shared_ptr<AppModel> AppModel::create(std::shared_ptr<FaceProfileStore> profileStore, AppModelServices services) {
  auto model = std::shared_ptr<AppModel>(new AppModel(std::move(profileStore), std::move(services)));
  model->start();
  return model;
}

AppModel::AppModel(std::shared_ptr<FaceProfileStore> profileStore, AppModelServices services)
    : actionAuthorization_(std::move(services.actionAuthorization)),
      mainWindowPresenter_(std::move(services.mainWindowPresenter)),
      camera_(std::move(services.camera)),
      profileStore_(std::move(profileStore)),
      featurePrintService_(std::move(services.featurePrintService)),
      protectionSettings_(std::make_shared<AppProtectionSettings>(std::move(services.preferences))),
      applicationCatalog_(std::make_shared<ApplicationCatalog>(std::move(services.applicationDirectory),
                                                               services.protection.workspace,
                                                               services.protection.program->bundleIdentifier())),
      launchAtLogin_(std::make_shared<LaunchAtLoginController>(std::move(services.loginItemService))),
      protectionEnvironment_(std::move(services.protection)) {}

void AppModel::start() {
  // A failed load sets the error message and leaves hasProfile_ as it was; a load that yields no
  // profile sets it to false.
  if (const auto loaded = profileStore_->load()) {
    hasProfile_.set(loaded->has_value());
  } else {
    errorMessage_.set(profileReadFailedMessage);
  }
  startProtectionMonitoring();
  // Handlers hold only a weak pointer, so the model's own subscriptions do not keep it alive.
  std::weak_ptr<AppModel> weak = weak_from_this();
  // Views observing the model refresh when a setting changes.
  cancellables_.push_back(protectionSettings_->subscribe([weak] {
    if (auto self = weak.lock()) self->willChange_.emit();
  }));
  // The three bool values share one handler that forwards to willChange_.
  for (auto* published : {&hasProfile_, &isSafeLockPresented_, &isProtectionSettingsPresented_}) {
    cancellables_.push_back(published->subscribe([weak](const bool&) {
      if (auto self = weak.lock()) self->willChange_.emit();
    }));
  }
  cancellables_.push_back(errorMessage_.subscribe([weak](const std::optional<std::string>&) {
    if (auto self = weak.lock()) self->willChange_.emit();
  }));
}

void AppModel::refreshProfile() {
  if (const auto loaded = profileStore_->load()) {
    hasProfile_.set(loaded->has_value());
  } else {
    errorMessage_.set(profileReadFailedMessage);
  }
}

void AppModel::startProtectionMonitoring() {
  // Repeated calls keep the one controller already running.
  if (protectionController_) return;
  protectionController_ = ApplicationProtectionController::create(protectionSettings_, camera_, protectionEnvironment_);
  protectionController_->start();
}

void AppModel::protectionConfigurationDidChange() {
  if (protectionController_) protectionController_->configurationDidChange();
}

void AppModel::setProtectionEnabled(bool enabled) {
  // Asking for the current state does nothing, and no request is made while another password
  // prompt is open.
  if (enabled == protectionSettings_->isEnabled()) return;
  if (actionAuthorization_->isAuthenticating().get()) return;
  // Turning protection on needs no password.
  if (enabled) {
    protectionSettings_->setEnabled(true);
    protectionConfigurationDidChange();
    return;
  }
  std::weak_ptr<AppModel> weak = weak_from_this();
  actionAuthorization_->request(ProtectionActionAuthorization::pauseReason, [weak](bool authorized) {
    auto self = weak.lock();
    // A refused request or a model already gone leaves the settings unchanged.
    if (!self || !authorized) return;
    self->protectionSettings_->setEnabled(false);
    self->protectionConfigurationDidChange();
  });
}

void AppModel::setAppProtected(bool isProtected, const std::string& bundleIdentifier) {
  // Unlike setProtectionEnabled, there is no check against the app's current state.
  if (actionAuthorization_->isAuthenticating().get()) return;
  if (isProtected) {
    protectionSettings_->setProtected(true, bundleIdentifier);
    protectionConfigurationDidChange();
    return;
  }
  std::weak_ptr<AppModel> weak = weak_from_this();
  // bundleIdentifier is copied into the callback because the caller's reference may not outlive
  // the request.
  actionAuthorization_->request(ProtectionActionAuthorization::unprotectReason, [weak, bundleIdentifier](bool authorized) {
    auto self = weak.lock();
    if (!self || !authorized) return;
    self->protectionSettings_->setProtected(false, bundleIdentifier);
    self->protectionConfigurationDidChange();
  });
}

}  // namespace nivora
