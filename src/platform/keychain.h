#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace nivora {

// Status codes of keychain operations, with their original numbers.
using KeychainStatus = std::int32_t;
namespace keychain_status {
inline constexpr KeychainStatus success = 0;
inline constexpr KeychainStatus io = -36;
inline constexpr KeychainStatus duplicateItem = -25299;
inline constexpr KeychainStatus itemNotFound = -25300;
// The item or its collection is locked and the caller forbade any prompt.
inline constexpr KeychainStatus interactionNotAllowed = -25308;
inline constexpr KeychainStatus internalComponent = -26276;
// The secret store cannot be reached at all.
inline constexpr KeychainStatus missingEntitlement = -34018;
}  // namespace keychain_status

// The two stores an item may live in: the session's secret service, or a private file store for
// sessions without one.
enum class KeychainBackend { dataProtection, legacy };

// Which generic-password item an operation is about.
struct KeychainQuery {
  KeychainBackend backend = KeychainBackend::dataProtection;
  std::string service;
  std::string account;
  // Reads, updates and deletes forbid any prompt: a locked store fails the call instead.
  bool disallowInteraction = true;
};

// Generic-password items. Every operation answers with a status and runs on the caller's thread.
class Keychain {
 public:
  virtual ~Keychain() = default;
  // On success `value` holds the item's bytes, or nothing when the stored value is not bytes.
  virtual KeychainStatus copyMatching(const KeychainQuery& query, std::optional<std::vector<std::uint8_t>>& value) = 0;
  virtual KeychainStatus update(const KeychainQuery& query, std::span<const std::uint8_t> value) = 0;
  // `accessible` is stored as the item's accessibility attribute where given.
  virtual KeychainStatus add(const KeychainQuery& query, std::span<const std::uint8_t> value,
                             const std::optional<std::string>& accessible) = 0;
  virtual KeychainStatus remove(const KeychainQuery& query) = 0;
};

// The text for a status the program's keychains produce; nothing for any other status.
std::optional<std::string> keychainStatusMessage(KeychainStatus status);

}  // namespace nivora
