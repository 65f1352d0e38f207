/*
 * Answers an application's state and carries out its requests by handing each one to the workspace
 * under the process identifier, while holding the workspace only weakly. Once the workspace is
 * gone, or the application is marked terminated, the queries answer prohibited or false and the
 * requests do nothing.
 */
#include "platform/linux/x11_running_application.h"

#include "platform/linux/x11_workspace.h"

namespace nivora {

X11RunningApplication::X11RunningApplication(std::weak_ptr<X11Workspace> workspace,
                                             ProcessIdentifier processIdentifier)
    : workspace_(std::move(workspace)), processIdentifier_(processIdentifier) {}

void X11RunningApplication::identify(std::string bundleIdentifier, const DesktopEntry* entry) {
  bundleIdentifier_ = std::move(bundleIdentifier);
  // With no desktop entry, only the bundle identifier is set, and the name, icon and location stay
  // empty.
  if (!entry) return;
  name_ = entry->name;
  if (entry->icon) icon_ = ApplicationIcon{*entry->icon};
  location_ = entry->path.string();
}

ActivationPolicy X11RunningApplication::activationPolicy() const {
  auto workspace = workspace_.lock();
  if (!workspace || terminated_) return ActivationPolicy::prohibited;
  return workspace->activationPolicyOf(processIdentifier_);
}

bool X11RunningApplication::isActive() const {
  auto workspace = workspace_.lock();
  return workspace && !terminated_ && workspace->isActive(processIdentifier_);
}

bool X11RunningApplication::isHidden() const {
  auto workspace = workspace_.lock();
  return workspace && !terminated_ && workspace->isHidden(processIdentifier_);
}

void X11RunningApplication::hide() {
  if (auto workspace = workspace_.lock(); workspace && !terminated_) workspace->hide(processIdentifier_);
}

void X11RunningApplication::unhide() {
  // Deiconifying goes through the window manager's activation of the most recent window.
  if (auto workspace = workspace_.lock(); workspace && !terminated_ && workspace->isHidden(processIdentifier_)) {
    // This is reached only when isHidden holds: the process has at least one window and all of
    // them are iconic.
    workspace->activate(processIdentifier_);
  }
}

void X11RunningApplication::activate(ActivationOptions) {
  if (auto workspace = workspace_.lock(); workspace && !terminated_) workspace->activate(processIdentifier_);
}

}  // namespace nivora
