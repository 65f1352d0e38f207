/*
 * Gives AuthenticationErrc values an error category and builds AuthenticationError values whose
 * description is that category's message.
 */
#include "platform/system_authentication.h"

namespace nivora {

namespace {

class AuthenticationCategory final : public std::error_category {
 public:
  const char* name() const noexcept override { return "SystemAuthentication"; }
  std::string message(int code) const override {
    switch (static_cast<AuthenticationErrc>(code)) {
      case AuthenticationErrc::authenticationFailed:
        return "Authentication failed.";
      case AuthenticationErrc::userCancel:
        return "Authentication was cancelled.";
      case AuthenticationErrc::systemCancel:
        return "Authentication was cancelled by the system.";
      case AuthenticationErrc::appCancel:
        return "Authentication was cancelled by the program.";
    }
    // Numbers outside the four, such as -3, fall through to this general text.
    return "Authentication could not be completed.";
  }
};

}  // namespace

const std::error_category& authenticationCategory() {
  static const AuthenticationCategory category;
  return category;
}

std::error_code make_error_code(AuthenticationErrc code) {
  return {static_cast<int>(code), authenticationCategory()};
}

AuthenticationError AuthenticationError::from(AuthenticationErrc code) {
  const auto errorCode = make_error_code(code);
  // For example, userCancel gives the description "Authentication was cancelled."
  return {errorCode, errorCode.message()};
}

bool AuthenticationError::isCancellation() const {
  // Each comparison turns the enum into an error_code of authenticationCategory, so a code of
  // another category with the same number, such as -2, is not a cancellation.
  return code == AuthenticationErrc::userCancel || code == AuthenticationErrc::systemCancel ||
         code == AuthenticationErrc::appCancel;
}

}  // namespace nivora
