/*
 * Stores each service/account item as a file in one folder, named by the hex encoding of both
 * strings and holding a fixed header followed by the raw bytes. Every write goes through
 * writeFileAtomically with owner-only modes. add and update differ only in whether the file must
 * be absent or present before writing.
 */
#include "platform/linux/file_keychain_store.h"

#include <sys/stat.h>

#include <cerrno>
#include <fstream>
#include <iterator>

#include "platform/linux/atomic_file.h"
#include "platform/linux/xdg_paths.h"

namespace nivora {

namespace fs = std::filesystem;
namespace status = keychain_status;

namespace {

// Marks a file as an item of this store; a file without it does not hold bytes of ours.
constexpr std::string_view itemHeader = "nivora-keychain-item 1\n";

// Gives two lower-case digits per byte, so "ab" becomes "6162". Hex output never contains '-', so
// the separator splits a file name unambiguously.
std::string hex(std::string_view text) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string encoded;
  encoded.reserve(text.size() * 2);
  for (const unsigned char byte : text) {
    encoded += digits[byte >> 4];
    encoded += digits[byte & 0xf];
  }
  return encoded;
}

}  // namespace

FileKeychainStore::FileKeychainStore(fs::path folder) : folder_(std::move(folder)) {}

fs::path FileKeychainStore::defaultFolder() { return xdg::dataHome() / xdg::programIdentifier / "keychain"; }

fs::path FileKeychainStore::itemPath(const std::string& service, const std::string& account) const {
  return folder_ / (hex(service) + "-" + hex(account) + ".item");
}

KeychainStatus FileKeychainStore::copy(const std::string& service, const std::string& account,
                                       std::optional<std::vector<std::uint8_t>>& value) const {
  // value is cleared first, so it stays empty on every error path.
  value.reset();
  std::ifstream input(itemPath(service, account), std::ios::binary);
  // After a failed open, errno separates a missing item (itemNotFound) from any other failure
  // (io).
  if (!input) return errno == ENOENT ? status::itemNotFound : status::io;
  const std::string contents{std::istreambuf_iterator<char>(input), std::istreambuf_iterator<char>()};
  if (input.bad()) return status::io;
  // A file without the header still reports success but leaves value empty.
  if (contents.starts_with(itemHeader)) value.emplace(contents.begin() + itemHeader.size(), contents.end());
  return status::success;
}

KeychainStatus FileKeychainStore::write(const fs::path& path, std::span<const std::uint8_t> value) {
  std::string contents(itemHeader);
  // The value bytes follow the header unchanged, so an empty value gives a file of just the
  // header, which reads back as an empty vector.
  contents.append(reinterpret_cast<const char*>(value.data()), value.size());
  const auto error = writeFileAtomically(path, contents, fs::perms::owner_read | fs::perms::owner_write,
                                         fs::perms::owner_all);
  // A folder made earlier with wider permissions is narrowed again.
  ::chmod(folder_.c_str(), 0700);
  return error ? status::io : status::success;
}

KeychainStatus FileKeychainStore::update(const std::string& service, const std::string& account,
                                         std::span<const std::uint8_t> value) {
  const auto path = itemPath(service, account);
  std::error_code error;
  // update needs an existing item: a failed check reports io, and a clean absence reports
  // itemNotFound.
  if (!fs::exists(path, error)) return error ? status::io : status::itemNotFound;
  return write(path, value);
}

KeychainStatus FileKeychainStore::add(const std::string& service, const std::string& account,
                                      std::span<const std::uint8_t> value) {
  const auto path = itemPath(service, account);
  std::error_code error;
  // add never replaces an item that the check finds.
  if (fs::exists(path, error)) return status::duplicateItem;
  return write(path, value);
}

KeychainStatus FileKeychainStore::remove(const std::string& service, const std::string& account) {
  std::error_code error;
  // fs::remove returns false with no error when nothing was there, which maps to itemNotFound.
  if (fs::remove(itemPath(service, account), error)) return status::success;
  return error ? status::io : status::itemNotFound;
}

}  // namespace nivora
