#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/keychain.h"

namespace nivora {

// Generic-password items in the session's Secret Service (GNOME Keyring, KWallet, KeePassXC)
// through libsecret. Reads, updates and deletes never unlock anything: a locked item or
// collection answers interactionNotAllowed. Only adding may make the service ask the user to
// unlock its default collection.
class SecretServiceStore {
 public:
  KeychainStatus copy(const std::string& service, const std::string& account,
                      std::optional<std::vector<std::uint8_t>>& value);
  KeychainStatus update(const std::string& service, const std::string& account, std::span<const std::uint8_t> value);
  KeychainStatus add(const std::string& service, const std::string& account, std::span<const std::uint8_t> value,
                     const std::optional<std::string>& accessible);
  KeychainStatus remove(const std::string& service, const std::string& account);
};

}  // namespace nivora
