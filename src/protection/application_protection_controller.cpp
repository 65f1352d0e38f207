/*
 * Handles the controller's events. start subscribes to workspace activation and termination and to
 * the program's own end. On each activation a relock pass runs for the new front application, then
 * the gate is presented if that application is protected and not released. A successful
 * authentication releases exactly the gated process and returns to it.
 */
#include "protection/application_protection_controller.h"

namespace nivora {

std::shared_ptr<ApplicationProtectionController> ApplicationProtectionController::create(
    std::shared_ptr<AppProtectionSettings> settings, std::shared_ptr<CameraControl> camera,
    ProtectionEnvironment environment) {
  // Built with new because the constructor is private. The instance must be owned by a shared_ptr
  // for weak_from_this in start to work.
  return std::shared_ptr<ApplicationProtectionController>(
      new ApplicationProtectionController(std::move(settings), std::move(camera), std::move(environment)));
}

ApplicationProtectionController::ApplicationProtectionController(std::shared_ptr<AppProtectionSettings> settings,
                                                                 std::shared_ptr<CameraControl> camera,
                                                                 ProtectionEnvironment environment)
    : settings_(std::move(settings)), camera_(std::move(camera)), environment_(std::move(environment)) {}

void ApplicationProtectionController::start() {
  if (isMonitoring_) return;
  isMonitoring_ = true;
  std::weak_ptr<ApplicationProtectionController> weak = weak_from_this();
  // The handlers hold only weak pointers, so a destroyed controller ignores late events instead of
  // being kept alive by its own subscriptions.
  subscriptions_.push_back(environment_.workspace->onDidActivateApplication([weak](RunningApplicationHandle app) {
    if (auto self = weak.lock()) self->applicationDidActivate(app);
  }));
  subscriptions_.push_back(environment_.workspace->onDidTerminateApplication([weak](RunningApplicationHandle app) {
    if (auto self = weak.lock()) self->applicationDidTerminate(app);
  }));
  subscriptions_.push_back(environment_.program->onWillTerminate([weak] {
    if (auto self = weak.lock()) self->applicationWillTerminate();
  }));
}

std::optional<ApplicationIdentity> ApplicationProtectionController::identity(
    const RunningApplicationHandle& application) {
  if (!application) return std::nullopt;
  auto bundleIdentifier = application->bundleIdentifier();
  if (!bundleIdentifier) return std::nullopt;
  // An application without a bundle identifier has no identity. Given to the relock pass, that
  // absence means no release is treated as the front one.
  return ApplicationIdentity{std::move(*bundleIdentifier), application->processIdentifier()};
}

bool ApplicationProtectionController::isAuthorized(const RunningApplication& application) const {
  const auto bundleIdentifier = application.bundleIdentifier();
  if (!bundleIdentifier) return false;
  return authorizations_.isAuthorized({*bundleIdentifier, application.processIdentifier()},
                                      environment_.clock->now());
}

void ApplicationProtectionController::relockAuthorizedApplicationIfNeeded(
    const RunningApplicationHandle& application) {
  authorizations_.didActivate(identity(application), settings_->relockTiming(), environment_.clock->now());
}

void ApplicationProtectionController::applicationDidActivate(const RunningApplicationHandle& application) {
  if (!application) return;
  const auto bundleIdentifier = application->bundleIdentifier();
  if (!bundleIdentifier) return;

  // The program itself came to the front: its main window, its tray menu, its prompts.
  if (const auto own = environment_.program->bundleIdentifier(); own && *own == *bundleIdentifier) {
    // The program's own activation does not relock at once unless a gate is showing or a return is
    // in progress. The relock pass waits for focusSettleDelay, so a brief visit to the tray menu
    // or main window does not count as leaving.
    if (!gateWindow_ && !isReturningToAuthenticatedApplication_) deferAuthorizationResetWhileFocusSettles();
    return;
  }

  if (application->activationPolicy() != ActivationPolicy::regular) return;

  // This activation runs its own relock pass; a deferred one still waiting is no longer needed.
  pendingNivoraAuthorizationReset_ = false;

  // Another process came forward while a gate was shown, so the gated application is hidden and
  // the gate dismissed without activating anything else.
  if (gatedProcessIdentifier_ && *gatedProcessIdentifier_ != application->processIdentifier()) {
    leaveGate(false);
  }
  isReturningToAuthenticatedApplication_ = false;

  // Runs before the authorization check, so a release that has just expired or been dropped is
  // already gone, while the front application's own countdown is cancelled.
  relockAuthorizedApplicationIfNeeded(application);

  const bool isGuarded = settings_->isEnabled() && settings_->isProtected(*bundleIdentifier);
  const bool authorized = isAuthorized(*application);
  if (!isGuarded || authorized) {
    lastAccessibleApplication_ = application;
    return;
  }
  // A camera session already running (enrolment, a demonstration) is never interrupted, and an
  // application activated again under its own gate gets no second one.
  if (!camera_->hasFrameHandler() && !gateWindow_) presentGate(application, *bundleIdentifier);
}

void ApplicationProtectionController::applicationDidTerminate(const RunningApplicationHandle& application) {
  if (!application) return;
  const auto processIdentifier = application->processIdentifier();
  authorizations_.didTerminate(processIdentifier);
  // Dismissed without restoring, since the gated process has ended and there is nothing to return
  // to.
  if (gateWindow_ && gatedProcessIdentifier_ == processIdentifier) dismissGate(false);
}

void ApplicationProtectionController::applicationWillTerminate() {
  clearAuthorization();
  // A restore still runs, but the releases are already cleared.
  dismissGate(true);
}

void ApplicationProtectionController::authenticationSucceeded(const ApplicationIdentity& identity) {
  if (!gateWindow_ || gatedBundleIdentifier_ != identity.bundleIdentifier ||
      gatedProcessIdentifier_ != identity.processIdentifier) {
    return;  // a late report for a gate that is gone
  }
  authorizations_.authorize(identity);
  lastAccessibleApplication_ = gatedApplication_;
  // While this is set, the program's own activations during the return schedule no deferred
  // relock. The gated application's next activation clears it.
  isReturningToAuthenticatedApplication_ = true;
  dismissGate(true);
}

void ApplicationProtectionController::configurationDidChange() {
  if (gatedBundleIdentifier_ && (!settings_->isEnabled() || !settings_->isProtected(*gatedBundleIdentifier_))) {
    // The gate is dropped once its application is no longer guarded, either because the switch is
    // off or because the application left the protected set.
    dismissGate(true);
  }
  // Reruns the relock pass against the current front application, so switching to immediately at
  // once drops the releases of background applications.
  relockAuthorizedApplicationIfNeeded(environment_.workspace->frontmostApplication());
}

}  // namespace nivora
