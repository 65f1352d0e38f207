// The gate operations of the protection controller: presenting, dismissing and leaving the gate
// panel, and the deferred relock while focus settles on the program's own windows.
#include "protection/application_protection_controller.h"

namespace nivora {

void ApplicationProtectionController::presentGate(const RunningApplicationHandle& application,
                                                  const std::string& bundleIdentifier) {
  const auto processIdentifier = application->processIdentifier();
  gatedApplication_ = application;
  gatedBundleIdentifier_ = bundleIdentifier;
  gatedProcessIdentifier_ = processIdentifier;
  // Snapshot of the last usable application, which leaveGate activates if the user backs out of
  // the gate.
  applicationToReturnTo_ = lastAccessibleApplication_;

  GateScreenContent content;
  content.applicationName = application->localizedName().value_or(std::string(unnamedApplicationName));
  if (auto icon = application->icon()) {
    content.applicationIcon = std::move(*icon);
  } else {
    // An application without its own icon gets one looked up from its bundle location, or from an
    // empty path when the location is unknown.
    content.applicationIcon = environment_.workspace->iconForFile(application->bundleLocation().value_or(""));
  }

  // The screen is chosen by falling back from the screen under the pointer to the main screen,
  // then the first listed screen. With no screen at all, fallbackGateFrame is used.
  std::optional<Screen> screen = screenUnderPointer();
  if (!screen) screen = environment_.screens->mainScreen();
  if (!screen) {
    const auto all = environment_.screens->screens();
    if (!all.empty()) screen = all.front();
  }
  const Rect frame = screen ? screen->frame : fallbackGateFrame;

  std::weak_ptr<ApplicationProtectionController> weak = weak_from_this();
  const ApplicationIdentity gated{bundleIdentifier, processIdentifier};
  // The callback carries the identity it was made for, and authenticationSucceeded ignores it
  // unless that identity is still gated.
  content.onAuthenticated = [weak, gated] {
    if (auto self = weak.lock()) self->authenticationSucceeded(gated);
  };
  content.onLeave = [weak, processIdentifier] {
    auto self = weak.lock();
    // The process check keeps a leave request from the content of an earlier gate from ending a
    // later gate on another process.
    if (self && self->gatedProcessIdentifier_ == processIdentifier) self->leaveGate(true);
  };

  auto window = environment_.gateWindows->makeGateWindow(frame, screen, std::move(content));
  // The panel belongs to the current gate, so its own leave request needs no process check.
  window->setOnLeave([weak] {
    if (auto self = weak.lock()) self->leaveGate(true);
  });
  // Stored before gatedIdentity_ is published and before the window is shown, so listeners already
  // see isGateShown as true.
  gateWindow_ = std::move(window);
  gatedIdentity_.set(gated);
  gateWindow_->makeKeyAndOrderFront();
}

std::optional<Screen> ApplicationProtectionController::screenUnderPointer() const {
  const Point pointer = environment_.screens->pointerLocation();
  for (const auto& screen : environment_.screens->screens()) {
    // When frames overlap, the first listed screen containing the pointer wins.
    if (screen.frame.contains(pointer)) return screen;
  }
  return std::nullopt;
}

void ApplicationProtectionController::retire(std::unique_ptr<GateWindow> window) {
  // Converted to a shared_ptr so the posted closure can own it. The window dies with that closure,
  // not inside its own callbacks.
  std::shared_ptr<GateWindow> retired = std::move(window);
  environment_.mainQueue->post([retired] {});
}

void ApplicationProtectionController::dismissGate(bool restoreApplication) {
  // Copied before the resets below clear gatedApplication_, so the restore step can still reach
  // it.
  const RunningApplicationHandle remembered = gatedApplication_;
  if (gateWindow_) {
    gateWindow_->orderOut();
    gateWindow_->close();
    retire(std::move(gateWindow_));
  }
  gatedApplication_.reset();
  gatedBundleIdentifier_.reset();
  gatedProcessIdentifier_.reset();
  applicationToReturnTo_.reset();
  // Published only when an identity was set, so a dismissal without a gate sends no change.
  if (gatedIdentity_.get()) gatedIdentity_.set(std::nullopt);

  // The frame handler is removed and the camera stopped on every dismissal, with or without
  // restore.
  camera_->removeFrameHandler();
  camera_->stop();

  if (!restoreApplication) return;
  // Activation is requested only when the application is still running and is either not active or
  // hidden. Otherwise no activation will follow, so the flag is cleared below.
  if (remembered && !remembered->isTerminated()) {
    if (!remembered->isActive() || remembered->isHidden()) {
      // The activation this causes clears isReturningToAuthenticatedApplication.
      remembered->unhide();
      remembered->activate(ActivationOptions::allWindows);
      return;
    }
  }
  isReturningToAuthenticatedApplication_ = false;
}

void ApplicationProtectionController::leaveGate(bool activatePreviousApplication) {
  if (!gateWindow_) return;
  // Copied because dismissGate resets applicationToReturnTo_.
  const RunningApplicationHandle returnTo = applicationToReturnTo_;
  // Hidden first, so its windows do not show once the panel is gone.
  if (gatedApplication_) gatedApplication_->hide();
  isReturningToAuthenticatedApplication_ = false;
  dismissGate(false);
  if (!activatePreviousApplication) return;

  RunningApplicationHandle target;
  if (returnTo && !returnTo->isTerminated()) {
    target = returnTo;
  } else if (const auto fileManager = environment_.workspace->fileManagerBundleIdentifier()) {
    for (const auto& running : environment_.workspace->runningApplications()) {
      if (running && running->bundleIdentifier() == fileManager) {
        target = running;
        break;
      }
    }
  }
  if (target) {
    target->unhide();
    target->activate(ActivationOptions::allWindows);
  }
}

void ApplicationProtectionController::deferAuthorizationResetWhileFocusSettles() {
  pendingNivoraAuthorizationReset_ = true;
  std::weak_ptr<ApplicationProtectionController> weak = weak_from_this();
  // The pass runs only if no other activation cleared the flag, the program is still frontmost,
  // and no gate or return is in progress. For example, opening the tray menu for 100 ms and then
  // going back to a released application clears the flag on that activation, so the release
  // survives.
  environment_.mainQueue->postAfter(focusSettleDelay, [weak] {
    auto self = weak.lock();
    if (!self || !self->pendingNivoraAuthorizationReset_) return;
    self->pendingNivoraAuthorizationReset_ = false;
    const auto frontmost = self->environment_.workspace->frontmostApplication();
    const auto frontmostIdentifier = frontmost ? frontmost->bundleIdentifier() : std::nullopt;
    if (frontmostIdentifier != self->environment_.program->bundleIdentifier()) return;
    if (self->gateWindow_ || self->isReturningToAuthenticatedApplication_) return;
    // The program itself is frontmost, so every other release is treated as left under the current
    // timing.
    self->relockAuthorizedApplicationIfNeeded(frontmost);
  });
}

}  // namespace nivora
