/*
 * Gives PamErrc values a std::error_category named PAM with messages for the user, and builds
 * AuthenticationErrors whose description is the code's message followed by an optional detail.
 */
#include "platform/linux/pam_error.h"

namespace nivora {

namespace {

class PamCategory final : public std::error_category {
 public:
  const char* name() const noexcept override { return "PAM"; }
  std::string message(int code) const override {
    switch (static_cast<PamErrc>(code)) {
      case PamErrc::serviceMissing:
        return "The system authentication service is not installed.";
      case PamErrc::unknownUser:
        return "The account running the program could not be found.";
      case PamErrc::evaluationInProgress:
        return "Another authentication is already in progress.";
      case PamErrc::noPrompter:
        return "There is no password prompt to ask in.";
      case PamErrc::informationUnavailable:
        return "The system could not check the password right now.";
      case PamErrc::systemError:
        return "The system authentication reported an error.";
    }
    // An int outside the enum can reach this through any error_code, and it gets the generic
    // system message.
    return "The system authentication reported an error.";
  }
};

}  // namespace

const std::error_category& pamCategory() {
  // There is one function-local instance, so every error_code of this category compares equal by
  // category address.
  static const PamCategory category;
  return category;
}

std::error_code make_error_code(PamErrc code) { return {static_cast<int>(code), pamCategory()}; }

AuthenticationError pamError(PamErrc code, const std::string& detail) {
  const auto errorCode = make_error_code(code);
  std::string description = errorCode.message();
  // For example, systemError with detail "(x)" gives "The system authentication reported an error.
  // (x)".
  if (!detail.empty()) description += " " + detail;
  return {errorCode, std::move(description)};
}

}  // namespace nivora
