#pragma once

#include <memory>
#include <set>
#include <string>
#include <string_view>

#include "platform/preferences.h"
#include "protection/app_relock_timing.h"
#include "support/signal.h"

namespace nivora {

// The user's protection choices: the switch, the protected applications and the relock policy.
// Loaded once from the preferences; every assignment is announced, stored, then written back.
class AppProtectionSettings {
 public:
  static constexpr std::string_view enabledKey = "appProtection.enabled";
  static constexpr std::string_view protectedBundleIdentifiersKey = "appProtection.protectedBundleIdentifiers";
  static constexpr std::string_view relockTimingKey = "appProtection.relockTiming";

  // Loads the three values; writes nothing.
  explicit AppProtectionSettings(std::shared_ptr<Preferences> defaults);

  bool isEnabled() const { return isEnabled_.get(); }
  const std::set<std::string>& protectedBundleIdentifiers() const { return protectedBundleIdentifiers_.get(); }
  AppRelockTiming relockTiming() const { return relockTiming_.get(); }

  void setEnabled(bool enabled);
  void setProtectedBundleIdentifiers(std::set<std::string> identifiers);
  void setRelockTiming(AppRelockTiming timing);

  bool isProtected(std::string_view bundleIdentifier) const;
  void setProtected(bool isProtected, const std::string& bundleIdentifier);
  std::size_t protectedAppCount() const { return protectedBundleIdentifiers().size(); }

  // Heard before any of the three values changes.
  Subscription subscribe(std::function<void()> onWillChange) { return willChange_.subscribe(std::move(onWillChange)); }
  Published<bool>& enabledValue() { return isEnabled_; }
  Published<std::set<std::string>>& protectedBundleIdentifiersValue() { return protectedBundleIdentifiers_; }
  Published<AppRelockTiming>& relockTimingValue() { return relockTiming_; }

 private:
  std::shared_ptr<Preferences> defaults_;
  Signal<> willChange_;
  Published<bool> isEnabled_;
  Published<std::set<std::string>> protectedBundleIdentifiers_;
  Published<AppRelockTiming> relockTiming_;
};

}  // namespace nivora
