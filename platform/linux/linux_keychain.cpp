/*
 * Routes each keychain operation by the query's backend: dataProtection goes to the Secret Service
 * store, every other backend goes to the file store rooted at the folder given to the constructor.
 * Only service and account from the query reach either store.
 */
#include "platform/linux/linux_keychain.h"

namespace nivora {

LinuxKeychain::LinuxKeychain(std::filesystem::path fileStoreFolder) : files_(std::move(fileStoreFolder)) {}

KeychainStatus LinuxKeychain::copyMatching(const KeychainQuery& query,
                                           std::optional<std::vector<std::uint8_t>>& value) {
  // Both stores answer with the same KeychainStatus, so callers see one kind of result whatever
  // the backend.
  return query.backend == KeychainBackend::dataProtection ? secretService_.copy(query.service, query.account, value)
                                                          : files_.copy(query.service, query.account, value);
}

KeychainStatus LinuxKeychain::update(const KeychainQuery& query, std::span<const std::uint8_t> value) {
  return query.backend == KeychainBackend::dataProtection ? secretService_.update(query.service, query.account, value)
                                                          : files_.update(query.service, query.account, value);
}

KeychainStatus LinuxKeychain::add(const KeychainQuery& query, std::span<const std::uint8_t> value,
                                  const std::optional<std::string>& accessible) {
  // The file store keeps no attributes beyond service and account.
  return query.backend == KeychainBackend::dataProtection
             ? secretService_.add(query.service, query.account, value, accessible)
             : files_.add(query.service, query.account, value);
}

// Removal needs no value, because service and account alone name the entry.
KeychainStatus LinuxKeychain::remove(const KeychainQuery& query) {
  return query.backend == KeychainBackend::dataProtection ? secretService_.remove(query.service, query.account)
                                                          : files_.remove(query.service, query.account);
}

}  // namespace nivora
