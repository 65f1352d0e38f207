#pragma once

#include "platform/keychain.h"
#include "platform/linux/file_keychain_store.h"
#include "platform/linux/secret_service_store.h"

namespace nivora {

// The data-protection keychain is the session's Secret Service; the file-based keychain is a
// private file store in the user's data folder.
class LinuxKeychain final : public Keychain {
 public:
  explicit LinuxKeychain(std::filesystem::path fileStoreFolder = FileKeychainStore::defaultFolder());

  KeychainStatus copyMatching(const KeychainQuery& query, std::optional<std::vector<std::uint8_t>>& value) override;
  KeychainStatus update(const KeychainQuery& query, std::span<const std::uint8_t> value) override;
  KeychainStatus add(const KeychainQuery& query, std::span<const std::uint8_t> value,
                     const std::optional<std::string>& accessible) override;
  KeychainStatus remove(const KeychainQuery& query) override;

 private:
  SecretServiceStore secretService_;
  FileKeychainStore files_;
};

}  // namespace nivora
