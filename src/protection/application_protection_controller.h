#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "camera/camera_control.h"
#include "platform/gate_window.h"
#include "platform/screen_layout.h"
#include "platform/workspace.h"
#include "protection/app_authorization_sessions.h"
#include "protection/app_protection_settings.h"
#include "support/main_queue.h"
#include "support/signal.h"

namespace nivora {

// The desktop services the controller works with.
struct ProtectionEnvironment {
  std::shared_ptr<Workspace> workspace;
  std::shared_ptr<ProgramApplication> program;
  std::shared_ptr<ScreenLayout> screens;
  std::shared_ptr<GateWindowFactory> gateWindows;
  std::shared_ptr<MainQueue> mainQueue;
  std::shared_ptr<Clock> clock;
};

// Watches which application comes to the front, decides whether it must be gated, keeps the
// releases in step with the relock policy, and shows, dismisses and leaves the gate.
// Main thread only.
class ApplicationProtectionController : public std::enable_shared_from_this<ApplicationProtectionController> {
 public:
  // How long the program's own activation must last before it counts as leaving a released
  // application (opening the tray menu or the main window activates the program briefly).
  static constexpr Duration focusSettleDelay = std::chrono::milliseconds(250);
  static constexpr Rect fallbackGateFrame{0, 0, 1100, 720};
  static constexpr std::string_view unnamedApplicationName = "Protected app";

  static std::shared_ptr<ApplicationProtectionController> create(std::shared_ptr<AppProtectionSettings> settings,
                                                                 std::shared_ptr<CameraControl> camera,
                                                                 ProtectionEnvironment environment);
  ApplicationProtectionController(const ApplicationProtectionController&) = delete;
  ApplicationProtectionController& operator=(const ApplicationProtectionController&) = delete;

  // Starts watching the workspace and the program's own end. Applications already frontmost are
  // evaluated at their next activation. Idempotent.
  void start();
  // The switch, the protected set or the relock policy changed.
  void configurationDidChange();

  // The gated application's identity while a gate is shown.
  const Published<std::optional<ApplicationIdentity>>& gatedIdentity() const { return gatedIdentity_; }

  // Read-only views of the controller's state, for the screens and for diagnosis.
  bool isGateShown() const { return gateWindow_ != nullptr; }
  const RunningApplicationHandle& gatedApplication() const { return gatedApplication_; }
  const std::optional<std::string>& gatedBundleIdentifier() const { return gatedBundleIdentifier_; }
  const std::optional<ProcessIdentifier>& gatedProcessIdentifier() const { return gatedProcessIdentifier_; }
  const RunningApplicationHandle& lastAccessibleApplication() const { return lastAccessibleApplication_; }
  const RunningApplicationHandle& applicationToReturnTo() const { return applicationToReturnTo_; }
  bool isReturningToAuthenticatedApplication() const { return isReturningToAuthenticatedApplication_; }
  bool isAuthorizationResetPending() const { return pendingNivoraAuthorizationReset_; }
  bool isMonitoring() const { return isMonitoring_; }
  const AppAuthorizationSessions& authorizations() const { return authorizations_; }

 private:
  ApplicationProtectionController(std::shared_ptr<AppProtectionSettings> settings,
                                  std::shared_ptr<CameraControl> camera, ProtectionEnvironment environment);

  // Workspace and program events.
  void applicationDidActivate(const RunningApplicationHandle& application);
  void applicationDidTerminate(const RunningApplicationHandle& application);
  void applicationWillTerminate();
  // The gate screen verified the user for this gated application.
  void authenticationSucceeded(const ApplicationIdentity& identity);

  // The gate.
  void presentGate(const RunningApplicationHandle& application, const std::string& bundleIdentifier);
  void dismissGate(bool restoreApplication);
  void leaveGate(bool activatePreviousApplication);
  std::optional<Screen> screenUnderPointer() const;
  void deferAuthorizationResetWhileFocusSettles();

  static std::optional<ApplicationIdentity> identity(const RunningApplicationHandle& application);
  bool isAuthorized(const RunningApplication& application) const;
  void relockAuthorizedApplicationIfNeeded(const RunningApplicationHandle& application);
  void clearAuthorization() { authorizations_.removeAll(); }
  // Closed panels are released on the next turn of the main queue, so a panel is never destroyed
  // from inside one of its own callbacks.
  void retire(std::unique_ptr<GateWindow> window);

  std::shared_ptr<AppProtectionSettings> settings_;
  std::shared_ptr<CameraControl> camera_;
  ProtectionEnvironment environment_;

  std::unique_ptr<GateWindow> gateWindow_;
  RunningApplicationHandle gatedApplication_;
  std::optional<std::string> gatedBundleIdentifier_;
  std::optional<ProcessIdentifier> gatedProcessIdentifier_;
  AppAuthorizationSessions authorizations_;
  RunningApplicationHandle lastAccessibleApplication_;
  RunningApplicationHandle applicationToReturnTo_;
  bool isReturningToAuthenticatedApplication_ = false;
  bool pendingNivoraAuthorizationReset_ = false;
  bool isMonitoring_ = false;

  Published<std::optional<ApplicationIdentity>> gatedIdentity_;
  std::vector<Subscription> subscriptions_;
};

}  // namespace nivora
