/*
 * Keeps the enrolled feature prints as one archived keychain item, trying the data-protection
 * keychain before the legacy one. Keychain statuses and archive failures are turned into error
 * codes of this file's own category. load returns the first item it finds, save updates before it
 * adds, and remove tries both backends. Each query uses the same service and account, so both
 * backends hold the item under one name.
 */
#include "storage/face_profile_store.h"

#include "recognition/feature_print_service.h"

namespace nivora {

namespace status = keychain_status;

namespace {

class FaceProfileStoreCategory final : public std::error_category {
 public:
  const char* name() const noexcept override { return "FaceProfileStore"; }
  std::string message(int code) const override {
    if (code == static_cast<int>(FaceProfileStoreError::invalidData)) return "The saved face profile is invalid.";
    // Any code other than invalidData is taken as a keychain status; an unrecognised status -5
    // reads as "Unknown keyring error (-5)".
    return keychainStatusMessage(code).value_or("Unknown keyring error") + " (" + std::to_string(code) + ")";
  }
};

// The order matters: load stops at the first backend that holds the item, and remove visits both
// in this order.
constexpr KeychainBackend backends[] = {KeychainBackend::dataProtection, KeychainBackend::legacy};

}  // namespace

const std::error_category& faceProfileStoreCategory() {
  static const FaceProfileStoreCategory category;
  return category;
}

std::error_code make_error_code(FaceProfileStoreError error) {
  return {static_cast<int>(error), faceProfileStoreCategory()};
}

std::error_code unexpectedStatus(KeychainStatus code) { return {code, faceProfileStoreCategory()}; }

FaceProfileStore::FaceProfileStore(std::string service, std::string account,
                                   std::shared_ptr<FeaturePrintService> featurePrintService,
                                   std::shared_ptr<Keychain> keychain)
    : service_(std::move(service)),
      account_(std::move(account)),
      featurePrintService_(std::move(featurePrintService)),
      keychain_(std::move(keychain)) {}

KeychainQuery FaceProfileStore::query(KeychainBackend backend, bool disallowInteraction) const {
  return KeychainQuery{backend, service_, account_, disallowInteraction};
}

std::expected<std::optional<std::vector<FeaturePrint>>, std::error_code> FaceProfileStore::load() {
  for (const auto backend : backends) {
    std::optional<std::vector<std::uint8_t>> value;
    const auto code = keychain_->copyMatching(query(backend, true), value);
    // A missing item or a missing entitlement means this backend has nothing usable, so the next
    // one is tried. After both, the result is an empty optional, not an error.
    if (code == status::itemNotFound || code == status::missingEntitlement) continue;
    if (code != status::success) return std::unexpected(unexpectedStatus(code));
    // A success that returns no data is reported as an invalid profile.
    if (!value) return std::unexpected(make_error_code(FaceProfileStoreError::invalidData));
    auto prints = featurePrintService_->unarchive(*value);
    if (!prints) return std::unexpected(prints.error());
    return std::optional(std::move(*prints));
  }
  return std::optional<std::vector<FeaturePrint>>();
}

KeychainStatus FaceProfileStore::upsert(std::span<const std::uint8_t> bytes, KeychainBackend backend) {
  const auto updated = keychain_->update(query(backend, true), bytes);
  // Success and every failure except not-found are final; only a missing item goes on to add.
  if (updated != status::itemNotFound) return updated;
  // Only creating the item may ask the user (to unlock the keyring).
  const std::optional<std::string> accessible =
      backend == KeychainBackend::dataProtection ? std::optional<std::string>(accessibleAfterFirstUnlockThisDeviceOnly)
                                                 : std::nullopt;
  return keychain_->add(query(backend, false), bytes, accessible);
}

std::expected<void, std::error_code> FaceProfileStore::save(const std::vector<FeaturePrint>& prints) {
  const auto bytes = featurePrintService_->archive(prints);
  if (!bytes) return std::unexpected(bytes.error());
  auto code = upsert(*bytes, KeychainBackend::dataProtection);
  // Falls back to the legacy keychain only when the data-protection entitlement is missing; any
  // other failure is reported as it is.
  if (code == status::missingEntitlement) code = upsert(*bytes, KeychainBackend::legacy);
  if (code != status::success) return std::unexpected(unexpectedStatus(code));
  return {};
}

std::expected<void, std::error_code> FaceProfileStore::remove() {
  bool deleted = false;
  for (const auto backend : backends) {
    const auto code = keychain_->remove(query(backend, true));
    if (code == status::success) {
      deleted = true;
    } else if (code != status::itemNotFound && code != status::missingEntitlement) {
      return std::unexpected(unexpectedStatus(code));
    }
  }
  // Succeeds if at least one backend deleted an item; otherwise not-found is reported.
  if (!deleted) return std::unexpected(unexpectedStatus(status::itemNotFound));
  return {};
}

}  // namespace nivora
