#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/keychain.h"

namespace nivora {

// Generic-password items as private files: one file per item in a folder only the user can
// enter (0700), each file readable only by the user (0600), replaced atomically.
class FileKeychainStore {
 public:
  explicit FileKeychainStore(std::filesystem::path folder);
  // $XDG_DATA_HOME/viv.ududuverozed.prototype/keychain
  static std::filesystem::path defaultFolder();

  KeychainStatus copy(const std::string& service, const std::string& account,
                      std::optional<std::vector<std::uint8_t>>& value) const;
  KeychainStatus update(const std::string& service, const std::string& account, std::span<const std::uint8_t> value);
  KeychainStatus add(const std::string& service, const std::string& account, std::span<const std::uint8_t> value);
  KeychainStatus remove(const std::string& service, const std::string& account);

  // The item's file: its name encodes service and account, so neither can reach outside the folder.
  std::filesystem::path itemPath(const std::string& service, const std::string& account) const;

 private:
  KeychainStatus write(const std::filesystem::path& path, std::span<const std::uint8_t> value);
  std::filesystem::path folder_;
};

}  // namespace nivora
