/*
 * Tests a face profile store that archives feature prints into a fake keyring with two keyrings:
 * dataProtection is tried first and legacy is the fallback. The fake records each call as a string
 * of verb, keyring and prompt mode. It can force a status per verb, or for every verb with "*", so
 * each test checks both the result and the exact sequence of calls. Load reads without prompting
 * and turns to legacy only when dataProtection has no item or reports a missing entitlement. Save
 * tries an update before an add, and remove clears both keyrings. Each layer reports its own
 * error: the store, the archive format and the print service.
 */
#include "storage/face_profile_store.h"

#include <gtest/gtest.h>

#include "recognition/feature_print_archive.h"
#include "recognition/feature_print_error.h"
#include "recognition/feature_print_service.h"
#include "tests/doubles/fake_face_engine.h"
#include "tests/doubles/fake_keychain.h"
#include "tests/doubles/manual_main_queue.h"
#include "tests/doubles/manual_serial_queue.h"

namespace nivora::testing {
namespace {

namespace status = keychain_status;
using Bytes = std::vector<std::uint8_t>;

// Fixture: one feature print service on a fake engine with manually driven queues, one fake
// keyring, and a store bound to both.
class FaceProfileStoreTest : public ::testing::Test {
 protected:
  // Builds count prints from seed, each {seed, seed + index, -1}, so different seeds give profiles
  // that compare unequal while every print has 3 values.
  std::vector<FeaturePrint> prints(float seed, std::size_t count = 5) const {
    std::vector<FeaturePrint> result;
    for (std::size_t index = 0; index < count; ++index) {
      result.emplace_back(std::vector<float>{seed, seed + index, -1.0f});
    }
    return result;
  }
  // The bytes the store is expected to write for prints(seed), made with the same service, so
  // stored items can be compared byte for byte; the result is dereferenced without a check.
  Bytes archived(float seed) const { return *service->archive(prints(seed)); }

  std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
  std::shared_ptr<FeaturePrintService> service = std::make_shared<FeaturePrintService>(
      std::make_shared<FakeFaceEngine>(), std::make_shared<ManualSerialQueue>(), std::make_shared<ManualMainQueue>(clock));
  std::shared_ptr<FakeKeychain> keychain = std::make_shared<FakeKeychain>();
  FaceProfileStore store{"rod.edividavudaz.avidivu", "primary-face-profile", service, keychain};
};

TEST_F(FaceProfileStoreTest, LoadLooksInTheSecretServiceFirstThenTheFileStore) {
  struct Case {
    std::string name;
    std::optional<float> dataProtectionItem;
    std::map<std::string, KeychainStatus> dataProtectionForced;
    std::optional<float> legacyItem;
    std::optional<float> expected;  // the seed of the profile loaded; nothing: no profile
    std::vector<std::string> calls;
  };
  // The legacy keyring is only copied when the dataProtection copy finds nothing or reports a
  // missing entitlement. When both hold an item, only one call is made and the dataProtection
  // profile is loaded. Every copy runs without prompting.
  const Case cases[] = {
      {"no item anywhere", std::nullopt, {}, std::nullopt, std::nullopt,
       {"copy dataProtection no-prompt", "copy legacy no-prompt"}},
      {"only in the file store", std::nullopt, {}, 2, 2, {"copy dataProtection no-prompt", "copy legacy no-prompt"}},
      {"no secret service", std::nullopt, {{"*", status::missingEntitlement}}, 2, 2,
       {"copy dataProtection no-prompt", "copy legacy no-prompt"}},
      {"in both: the secret service wins", 1, {}, 2, 1, {"copy dataProtection no-prompt"}},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    // A new keyring and store per case, so items, forced statuses and recorded calls start empty.
    keychain = std::make_shared<FakeKeychain>();
    store = FaceProfileStore("rod.edividavudaz.avidivu", "primary-face-profile", service, keychain);
    if (testCase.dataProtectionItem) keychain->dataProtection.item = archived(*testCase.dataProtectionItem);
    keychain->dataProtection.forced = testCase.dataProtectionForced;
    if (testCase.legacyItem) keychain->legacy.item = archived(*testCase.legacyItem);

    const auto loaded = store.load();
    // A successful load holds an optional: nullopt means no profile was found, not an error.
    ASSERT_TRUE(loaded) << loaded.error().message();
    if (testCase.expected) {
      EXPECT_EQ(*loaded, prints(*testCase.expected));
    } else {
      EXPECT_EQ(*loaded, std::nullopt);
    }
    EXPECT_EQ(keychain->calls, testCase.calls);
  }
}

TEST_F(FaceProfileStoreTest, ALockedSecretServiceFailsTheLoadWithoutTryingTheFileStore) {
  // A locked keyring is reported as a failure rather than as a missing item, so load stops there
  // even though legacy holds a profile.
  keychain->dataProtection.forced = {{"copy", status::interactionNotAllowed}};
  keychain->legacy.item = archived(2);
  const auto loaded = store.load();
  ASSERT_FALSE(loaded);
  EXPECT_EQ(loaded.error(), unexpectedStatus(status::interactionNotAllowed));
  // The message adds the status number in parentheses after the description.
  EXPECT_EQ(loaded.error().message(), "The keyring is locked, and unlocking it was not allowed. (-25308)");
  EXPECT_EQ(keychain->calls, std::vector<std::string>{"copy dataProtection no-prompt"});
}

TEST_F(FaceProfileStoreTest, StoredValuesThatAreNotAProfileFailTheirOwnWay) {
  struct Case {
    std::string name;
    Bytes bytes;
    bool notBytes;
    std::error_code expected;
  };
  // A well-formed archive whose prints have 2 values, where this fixture's prints have 3; the
  // print service, not the archive format, rejects it.
  auto wrongShape = *feature_print_archive::encode({FeaturePrint({1, 2})}, 2);  // well formed, 2 values
  auto corrupted = archived(1);
  // Flips all bits of byte 20 of a valid archive, which the archive layer reports as corrupted;
  // the archive must be longer than 20 bytes.
  corrupted[20] ^= 0xff;
  // A value that is not bytes fails in the store with invalidData. Bytes that do not form an
  // archive fail with notAnArchive, and a damaged archive fails with corrupted. Prints of the
  // wrong size fail in the service with invalidArchive.
  const Case cases[] = {
      {"not bytes", {}, true, FaceProfileStoreError::invalidData},
      {"not an archive at all", {'h', 'e', 'l', 'l', 'o', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, false,
       FeaturePrintArchiveError::notAnArchive},
      {"corrupted", corrupted, false, FeaturePrintArchiveError::corrupted},
      {"prints of another engine", wrongShape, false, FeaturePrintError::invalidArchive},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    keychain->dataProtection.item = testCase.bytes;
    keychain->dataProtection.itemIsNotBytes = testCase.notBytes;
    const auto loaded = store.load();
    ASSERT_FALSE(loaded);
    EXPECT_EQ(loaded.error(), testCase.expected);
  }
  EXPECT_EQ(make_error_code(FaceProfileStoreError::invalidData).message(), "The saved face profile is invalid.");
}

// The first save's update finds nothing, so it adds the item, and only that add may prompt. The
// second save's update succeeds. The item gets afterFirstUnlockThisDeviceOnly accessibility, and
// legacy is never written.
TEST_F(FaceProfileStoreTest, SaveCreatesThenReplacesOneItemAndOnlyTheAddMayPrompt) {
  ASSERT_TRUE(store.save(prints(1)));
  ASSERT_TRUE(store.save(prints(3)));
  EXPECT_EQ(keychain->calls, (std::vector<std::string>{"update dataProtection no-prompt", "add dataProtection may-prompt",
                                                       "update dataProtection no-prompt"}));
  EXPECT_EQ(keychain->dataProtection.item, archived(3));
  EXPECT_EQ(keychain->dataProtection.accessible, "afterFirstUnlockThisDeviceOnly");
  EXPECT_FALSE(keychain->legacy.item);
  EXPECT_EQ(*store.load(), prints(3));
}

TEST_F(FaceProfileStoreTest, WithoutASecretServiceTheProfileGoesToTheFileStoreWithoutAccessibility) {
  // With a missing entitlement, every dataProtection call fails, so save repeats the
  // update-then-add order on legacy, and that item gets no accessibility attribute.
  keychain->dataProtection.forced = {{"*", status::missingEntitlement}};
  ASSERT_TRUE(store.save(prints(1)));
  EXPECT_EQ(keychain->legacy.item, archived(1));
  EXPECT_EQ(keychain->legacy.accessible, std::nullopt);
  EXPECT_EQ(keychain->calls,
            (std::vector<std::string>{"update dataProtection no-prompt", "update legacy no-prompt",
                                      "add legacy may-prompt"}));
}

TEST_F(FaceProfileStoreTest, AFailedSaveLeavesThePreviousProfileAndAnUnarchivableListWritesNothing) {
  keychain->dataProtection.item = archived(1);
  // A failing update returns its status without falling back to an add, so the old profile stays
  // in place.
  keychain->dataProtection.forced = {{"update", status::interactionNotAllowed}};
  const auto saved = store.save(prints(2));
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.error(), unexpectedStatus(status::interactionNotAllowed));
  EXPECT_EQ(keychain->dataProtection.item, archived(1));

  keychain->calls.clear();
  // Prints of 3 and 1 values cannot share one archive, so save fails before making any keyring
  // call.
  const auto mixed = store.save({FeaturePrint({1, 2, 3}), FeaturePrint({1})});
  ASSERT_FALSE(mixed);
  EXPECT_EQ(mixed.error(), FeaturePrintArchiveError::cannotArchive);
  EXPECT_TRUE(keychain->calls.empty());
}

TEST_F(FaceProfileStoreTest, RemoveClearsBothKeychainsAndReportsWhenThereWasNothing) {
  keychain->dataProtection.item = archived(1);
  keychain->legacy.item = archived(2);
  ASSERT_TRUE(store.remove());
  EXPECT_FALSE(keychain->dataProtection.item);
  EXPECT_FALSE(keychain->legacy.item);

  // With both keyrings already empty, remove reports itemNotFound.
  const auto again = store.remove();
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error(), unexpectedStatus(status::itemNotFound));

  // A failing dataProtection remove returns at once, so the legacy item is left in place.
  keychain->dataProtection.forced = {{"remove", status::internalComponent}};
  keychain->legacy.item = archived(2);
  const auto failed = store.remove();
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), unexpectedStatus(status::internalComponent));
  EXPECT_TRUE(keychain->legacy.item) << "stopped at the first unexpected status";
}

TEST(FaceProfileStoreError, DescriptionsNameTheStatus) {
  // Known statuses get a description followed by the number; an unknown one such as -99 gets
  // generic text with the number.
  EXPECT_EQ(unexpectedStatus(-25300).message(), "The item could not be found in the keyring. (-25300)");
  EXPECT_EQ(unexpectedStatus(-99).message(), "Unknown keyring error (-99)");
}

}  // namespace
}  // namespace nivora::testing
