#pragma once

#include <string>
#include <system_error>

#include "platform/system_authentication.h"

namespace nivora {

// Failures of the PAM authentication service itself, as opposed to the user's answer.
enum class PamErrc {
  // The service's file is not installed in the PAM configuration.
  serviceMissing = 1,
  // The account running the program cannot be found.
  unknownUser,
  // An evaluation is already running on this context.
  evaluationInProgress,
  // No password field to ask in.
  noPrompter,
  // The authentication stack could not reach what it checks against (PAM_AUTHINFO_UNAVAIL).
  informationUnavailable,
  // Any other failure of PAM or one of its modules.
  systemError,
};

const std::error_category& pamCategory();
std::error_code make_error_code(PamErrc code);

// An AuthenticationError of the PAM category, with `detail` appended to the code's own text.
AuthenticationError pamError(PamErrc code, const std::string& detail = {});

}  // namespace nivora

template <>
struct std::is_error_code_enum<nivora::PamErrc> : std::true_type {};
