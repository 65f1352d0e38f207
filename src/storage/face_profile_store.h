#pragma once

#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "platform/keychain.h"
#include "recognition/feature_print.h"
#include "storage/face_profile_store_error.h"

namespace nivora {

class FeaturePrintService;

// The enrolled face profile: the feature prints of the enrolment, archived as one item of the
// user's keychain. The session's secret service is preferred; the private file store serves only
// when there is none. Reads, updates and deletes never prompt; only creating the item may.
// Synchronous, on the caller's (main) thread.
class FaceProfileStore {
 public:
  static constexpr const char* defaultService = "rod.edividavudaz.avidivu";
  static constexpr const char* defaultAccount = "primary-face-profile";
  static constexpr const char* accessibleAfterFirstUnlockThisDeviceOnly = "afterFirstUnlockThisDeviceOnly";

  FaceProfileStore(std::string service, std::string account, std::shared_ptr<FeaturePrintService> featurePrintService,
                   std::shared_ptr<Keychain> keychain);

  // The stored profile, or nothing when none is stored.
  std::expected<std::optional<std::vector<FeaturePrint>>, std::error_code> load();
  // Replaces the stored profile, or stores one. Nothing is written when archiving fails.
  std::expected<void, std::error_code> save(const std::vector<FeaturePrint>& prints);
  // Removes the profile from both keychains; unexpectedStatus(itemNotFound) when neither held one.
  std::expected<void, std::error_code> remove();

 private:
  KeychainQuery query(KeychainBackend backend, bool disallowInteraction) const;
  KeychainStatus upsert(std::span<const std::uint8_t> bytes, KeychainBackend backend);

  std::string service_;
  std::string account_;
  std::shared_ptr<FeaturePrintService> featurePrintService_;
  std::shared_ptr<Keychain> keychain_;
};

}  // namespace nivora
