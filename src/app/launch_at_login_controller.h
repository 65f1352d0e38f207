/*
 * Holds the launch-at-login state for the settings screen as three published values, read through
 * const accessors. It forwards changes and the settings link to a shared login item service. The
 * constructor, refresh and setEnabled update those values, while openSystemSettings only passes
 * the request on.
 */
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/login_item_service.h"
#include "support/signal.h"

namespace nivora {

// Whether the program starts at login, for the settings screen. Main thread.
class LaunchAtLoginController {
 public:
  static constexpr const char* unknownStatusMessage = "The system returned an unknown Login Item status.";
  static constexpr const char* enableFailurePrefix =
      "Launch at Login could not be enabled. Install the program, then try again. ";
  static constexpr const char* disableFailurePrefix = "Launch at Login could not be disabled. ";

  // Reads the status at once.
  explicit LaunchAtLoginController(std::shared_ptr<LoginItemService> service);

  const Published<bool>& isEnabled() const { return isEnabled_; }
  const Published<bool>& requiresApproval() const { return requiresApproval_; }
  const Published<std::optional<std::string>>& errorMessage() const { return errorMessage_; }

  void refresh();
  void setEnabled(bool enabled);
  void openSystemSettings() { service_->openSystemSettingsLoginItems(); }

 private:
  std::shared_ptr<LoginItemService> service_;
  // Both flags start false until the service's status is read.
  Published<bool> isEnabled_{false};
  Published<bool> requiresApproval_{false};
  // Default-constructed, so it starts with no message.
  Published<std::optional<std::string>> errorMessage_;
};

}  // namespace nivora
