#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/system_authentication.h"
#include "support/main_queue.h"
#include "support/signal.h"

namespace nivora {

// The one place that asks for the account password before protection is weakened (pausing,
// unprotecting an application, quitting). One request at a time; cancellations are silent, other
// failures are reported to the user before the caller hears "no".
class ProtectionActionAuthorization : public std::enable_shared_from_this<ProtectionActionAuthorization> {
 public:
  // Performs the authentication for a reason; answers once, on the main thread.
  using Authenticate = std::function<void(const std::string& reason, AuthenticationReply reply)>;
  // Shows a failure to the user; `dismissed` runs once the user has acknowledged it.
  using ReportError = std::function<void(const AuthenticationError& error, std::function<void()> dismissed)>;

  static constexpr const char* pauseReason = "pause app protection";
  static constexpr const char* unprotectReason = "remove protection for this app";
  static constexpr const char* quitReason = "quit Nivora and stop app protection";

  static constexpr const char* alertTitle = "Authentication required";
  static constexpr const char* alertMessagePrefix = "Nivora kept protection unchanged. ";
  static constexpr const char* alertButton = "OK";

  static std::shared_ptr<ProtectionActionAuthorization> create(std::shared_ptr<MainQueue> mainQueue,
                                                               Authenticate authenticate, ReportError reportError);

  // The account password through the system's authentication: a fresh context with the cancel
  // title "Cancel", invalidated after its one evaluation.
  static Authenticate requirePassword(std::shared_ptr<SystemAuthentication> authentication);

  const Published<bool>& isAuthenticating() const { return isAuthenticating_; }

  // Returns at once. `completion` runs exactly once on the main thread: at once with false while
  // another request is in flight, otherwise after the user answered.
  void request(const std::string& reason, std::function<void(bool)> completion);

 private:
  ProtectionActionAuthorization(std::shared_ptr<MainQueue> mainQueue, Authenticate authenticate,
                                ReportError reportError);
  void finish(bool result, const std::function<void(bool)>& completion);

  std::shared_ptr<MainQueue> mainQueue_;
  Authenticate authenticate_;
  ReportError reportError_;
  Published<bool> isAuthenticating_{false};
};

// Failures of the authorization itself (not of the authentication it asks for).
enum class AuthorizationErrc { promptUnavailable = 1 };
const std::error_category& authorizationCategory();
std::error_code make_error_code(AuthorizationErrc code);

}  // namespace nivora

template <>
struct std::is_error_code_enum<nivora::AuthorizationErrc> : std::true_type {};
