#pragma once

#include <expected>
#include <system_error>

namespace nivora {

// The state of the program's own login item, with its original numbers.
enum class LoginItemStatus : int { notRegistered = 0, enabled = 1, requiresApproval = 2, notFound = 3 };

// Starting the program when the user logs in.
class LoginItemService {
 public:
  virtual ~LoginItemService() = default;
  // A LoginItemStatus value; a service may answer values beyond the known four.
  virtual int status() const = 0;
  virtual std::expected<void, std::error_code> registerItem() = 0;
  virtual std::expected<void, std::error_code> unregisterItem() = 0;
  // Shows the desktop's settings for programs started at login.
  virtual void openSystemSettingsLoginItems() = 0;
};

}  // namespace nivora
