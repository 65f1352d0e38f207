#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/linux/desktop_entry.h"
#include "platform/workspace.h"

namespace nivora {

class X11Workspace;

// One process with windows on the X11 desktop. What it is (bundle identifier, name, icon,
// location) comes from its desktop entry; its state and the requests go through the workspace,
// which answers on the main thread.
class X11RunningApplication final : public RunningApplication {
 public:
  X11RunningApplication(std::weak_ptr<X11Workspace> workspace, ProcessIdentifier processIdentifier);

  std::optional<std::string> bundleIdentifier() const override { return bundleIdentifier_; }
  ProcessIdentifier processIdentifier() const override { return processIdentifier_; }
  ActivationPolicy activationPolicy() const override;
  std::optional<std::string> localizedName() const override { return name_; }
  std::optional<ApplicationIcon> icon() const override { return icon_; }
  std::optional<std::string> bundleLocation() const override { return location_; }

  bool isTerminated() const override { return terminated_; }
  bool isActive() const override;
  bool isHidden() const override;

  void hide() override;
  void unhide() override;
  void activate(ActivationOptions options) override;

  // Set by the workspace.
  void identify(std::string bundleIdentifier, const DesktopEntry* entry);
  void markTerminated() { terminated_ = true; }

 private:
  std::weak_ptr<X11Workspace> workspace_;
  ProcessIdentifier processIdentifier_;
  std::optional<std::string> bundleIdentifier_;
  std::optional<std::string> name_;
  std::optional<ApplicationIcon> icon_;
  std::optional<std::string> location_;
  bool terminated_ = false;
};

}  // namespace nivora
