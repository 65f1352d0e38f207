/*
 * Maps the statuses the program's keychains produce to user-facing text; any other number gives
 * nothing, so callers can fall back to their own wording.
 */
#include "platform/keychain.h"

namespace nivora {

std::optional<std::string> keychainStatusMessage(KeychainStatus code) {
  namespace status = keychain_status;
  switch (code) {
    case status::success:
      return "No error.";
    case status::io:
      return "The keyring file could not be read or written.";
    case status::duplicateItem:
      return "The item already exists in the keyring.";
    case status::itemNotFound:
      return "The item could not be found in the keyring.";
    case status::interactionNotAllowed:
      return "The keyring is locked, and unlocking it was not allowed.";
    case status::internalComponent:
      return "The keyring service reported an error.";
    case status::missingEntitlement:
      return "No keyring service is available in this session.";
    // Unknown codes, negative or not, yield nothing rather than a generic text.
    default:
      return std::nullopt;
  }
}

}  // namespace nivora
