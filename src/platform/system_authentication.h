#pragma once

#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <system_error>

#include "platform/password_prompter.h"

namespace nivora {

enum class AuthenticationPolicy {
  // The device owner: password, or whatever the system's authentication stack offers (fingerprint).
  deviceOwnerAuthentication,
  // The account password only.
  accountPassword,
};

// The codes of the system's authentication, with their original numbers.
enum class AuthenticationErrc {
  authenticationFailed = -1,
  userCancel = -2,
  systemCancel = -4,
  appCancel = -9,
};

const std::error_category& authenticationCategory();
std::error_code make_error_code(AuthenticationErrc code);

// A failed evaluation. `code` is an AuthenticationErrc, or a failure of the authentication
// service itself in that service's own category; `description` is the text for the user.
struct AuthenticationError {
  std::error_code code;
  std::string description;

  static AuthenticationError from(AuthenticationErrc code);
  // Cancelled by the user, the system or the program: callers show nothing.
  bool isCancellation() const;

  bool operator==(const AuthenticationError&) const = default;
};

using AuthenticationResult = std::expected<bool, AuthenticationError>;
using AuthenticationReply = std::function<void(AuthenticationResult)>;

// One authentication conversation with the system.
class AuthenticationContext {
 public:
  virtual ~AuthenticationContext() = default;
  // The title of the prompt's cancel button.
  virtual void setLocalizedCancelTitle(std::string title) = 0;
  // Asks the user; `reply` is called exactly once, on the main thread. A reply without error is
  // the answer.
  virtual void evaluatePolicy(AuthenticationPolicy policy, std::string localizedReason, AuthenticationReply reply) = 0;
  // Ends the context; an evaluation still running replies with appCancel.
  virtual void invalidate() = 0;
  // Where this context's questions are answered, for authentication whose prompt the program draws
  // itself (the gate panel's own password field). Without one, the service's default prompter
  // is used. Contexts whose prompt the system draws ignore it.
  virtual void setPasswordPrompter(std::shared_ptr<PasswordPrompter> prompter) { (void)prompter; }
};

class SystemAuthentication {
 public:
  virtual ~SystemAuthentication() = default;
  virtual std::shared_ptr<AuthenticationContext> makeContext() = 0;
};

}  // namespace nivora

template <>
struct std::is_error_code_enum<nivora::AuthenticationErrc> : std::true_type {};
