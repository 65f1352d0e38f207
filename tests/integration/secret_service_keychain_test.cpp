// The keychain against a real GNOME Keyring on a private session bus, and against sessions
// without any secret service. libsecret keeps one connection per process, so each test must run
// in a process of its own, as CTest runs them.
#include <gtest/gtest.h>
#include <libsecret/secret.h>

#include <map>

#include "platform/linux/linux_keychain.h"
#include "tests/doubles/temporary_directory.h"
#include "tests/integration/private_session_bus.h"

namespace nivora::testing {
namespace {

namespace status = keychain_status;
using Bytes = std::vector<std::uint8_t>;

// The data-protection query the secret service is expected to serve; it differs from fileQuery
// only in its backend.
const KeychainQuery protectedQuery{KeychainBackend::dataProtection, "rod.edividavudaz.avidivu", "primary-face-profile",
                                   true};
// The same service and account under the legacy backend, which the no-bus test expects to keep
// working through the file store.
const KeychainQuery fileQuery{KeychainBackend::legacy, "rod.edividavudaz.avidivu", "primary-face-profile", true};

// The attributes of every item with the face profile's service, read directly through libsecret.
std::vector<std::map<std::string, std::string>> storedAttributes() {
  // Opens a handle of its own to the service, apart from the keychain under test, to see what was
  // really stored.
  SecretService* service = secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, nullptr);
  GHashTable* query = g_hash_table_new(g_str_hash, g_str_equal);
  g_hash_table_insert(query, const_cast<char*>("service"), const_cast<char*>("rod.edividavudaz.avidivu"));
  // Matches on the service attribute alone, so items of any account count; SECRET_SEARCH_ALL
  // returns every match instead of only the first, and without the unlock flag locked items are
  // listed too, which the locked-keyring test relies on.
  GList* items = secret_service_search_sync(service, nullptr, query, SECRET_SEARCH_ALL, nullptr, nullptr);
  std::vector<std::map<std::string, std::string>> result;
  for (GList* entry = items; entry; entry = entry->next) {
    GHashTable* attributes = secret_item_get_attributes(static_cast<SecretItem*>(entry->data));
    std::map<std::string, std::string> copy;
    GHashTableIter iterator;
    gpointer key = nullptr;
    gpointer value = nullptr;
    g_hash_table_iter_init(&iterator, attributes);
    while (g_hash_table_iter_next(&iterator, &key, &value)) {
      const std::string name(static_cast<const char*>(key));
      // Names in the xdg: namespace are skipped so each map holds only the keychain's own
      // attributes, as the exact comparison in ItemCarriesServiceAccountAndAccessibility needs.
      if (!name.starts_with("xdg:")) copy[name] = static_cast<const char*>(value);
    }
    // secret_item_get_attributes hands back a new reference, dropped once the strings are copied.
    g_hash_table_unref(attributes);
    result.push_back(copy);
  }
  g_list_free_full(items, g_object_unref);
  g_hash_table_unref(query);
  g_object_unref(service);
  return result;
}

// Locks the login keyring the way another program (a screen locker) would: through the service's
// own Lock method on a connection of its own.
void lockLoginKeyring(const std::string& address) {
  // A fresh connection rather than libsecret's shared one, so the lock comes from a different bus
  // client; MESSAGE_BUS_CONNECTION makes it register with the bus like an ordinary client.
  GDBusConnection* connection = g_dbus_connection_new_for_address_sync(
      address.c_str(),
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, nullptr);
  // A fatal assertion in this void helper returns only from the helper, so callers go on after a
  // failed lock.
  ASSERT_TRUE(connection);
  const gchar* objects[] = {"/org/freedesktop/secrets/collection/login", nullptr};
  GError* error = nullptr;
  // "(^ao)" wraps the null-terminated path list into the single array argument Lock takes; the
  // call waits at most 10000 ms.
  GVariant* reply = g_dbus_connection_call_sync(
      connection, "org.freedesktop.secrets", "/org/freedesktop/secrets", "org.freedesktop.Secret.Service", "Lock",
      g_variant_new("(^ao)", objects), nullptr, G_DBUS_CALL_FLAGS_NONE, 10000, nullptr, &error);
  ASSERT_TRUE(reply) << (error ? error->message : "");
  g_variant_unref(reply);
  g_object_unref(connection);
}

// Members are built in declaration order: the bus, then the keyring daemon on it, then the
// keychain, all inside one temporary folder, and are torn down in reverse.
class SecretServiceKeychainTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(keyring.isReady()) << "gnome-keyring-daemon did not start"; }

  TemporaryDirectory folder;
  PrivateSessionBus bus{folder.path() / "bus"};
  TestKeyring keyring{bus, folder.path() / "keyring"};
  LinuxKeychain keychain{folder.path() / "files"};
};

TEST_F(SecretServiceKeychainTest, ItemLifecycleAndStatuses) {
  // Zero, 255 and 128 bytes check that values round-trip as raw bytes, not as text.
  const Bytes first{0, 1, 2, 0, 255, 128};
  const Bytes second{9, 0, 9};
  std::optional<Bytes> value;

  EXPECT_EQ(keychain.copyMatching(protectedQuery, value), status::itemNotFound);
  // Update on a missing item reports itemNotFound instead of creating one.
  EXPECT_EQ(keychain.update(protectedQuery, first), status::itemNotFound);
  EXPECT_EQ(keychain.remove(protectedQuery), status::itemNotFound);

  EXPECT_EQ(keychain.add(protectedQuery, first, "afterFirstUnlockThisDeviceOnly"), status::success);
  EXPECT_EQ(keychain.copyMatching(protectedQuery, value), status::success);
  EXPECT_EQ(value, first);

  EXPECT_EQ(keychain.update(protectedQuery, second), status::success);
  EXPECT_EQ(keychain.copyMatching(protectedQuery, value), status::success);
  EXPECT_EQ(value, second);
  // One item for the service after the update shows the value was replaced in place rather than
  // stored as a second item.
  EXPECT_EQ(storedAttributes().size(), 1u) << "an update replaces the value of the one item";

  EXPECT_EQ(keychain.remove(protectedQuery), status::success);
  EXPECT_EQ(keychain.copyMatching(protectedQuery, value), status::itemNotFound);
  // A failed lookup clears value even though it held second before.
  EXPECT_FALSE(value);
}

TEST_F(SecretServiceKeychainTest, ItemCarriesServiceAccountAndAccessibility) {
  ASSERT_EQ(keychain.add(protectedQuery, Bytes{1}, "afterFirstUnlockThisDeviceOnly"), status::success);
  const auto attributes = storedAttributes();
  ASSERT_EQ(attributes.size(), 1u);
  const std::map<std::string, std::string> expected{{"service", "rod.edividavudaz.avidivu"},
                                                    {"account", "primary-face-profile"},
                                                    {"accessible", "afterFirstUnlockThisDeviceOnly"}};
  EXPECT_EQ(attributes.front(), expected);
  // Nothing reached the private file store.
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "files"));
}

TEST_F(SecretServiceKeychainTest, LockedKeyringAnswersWithoutPrompting) {
  ASSERT_EQ(keychain.add(protectedQuery, Bytes{7, 7}, std::nullopt), status::success);
  // The lock comes from outside the keychain, after the item was written while unlocked.
  lockLoginKeyring(bus.address());

  std::optional<Bytes> value;
  // The keychain answers interactionNotAllowed instead of asking the user to unlock.
  EXPECT_EQ(keychain.copyMatching(protectedQuery, value), status::interactionNotAllowed);
  EXPECT_FALSE(value);
  EXPECT_EQ(keychain.update(protectedQuery, Bytes{8}), status::interactionNotAllowed);
  EXPECT_EQ(keychain.remove(protectedQuery), status::interactionNotAllowed);
  // The item is still listed, so the failed remove left it in place.
  EXPECT_EQ(storedAttributes().size(), 1u) << "nothing deleted from a locked keyring";
}

// The bus address names a socket nothing listens on, and without DISPLAY no bus can be started, so
// no secret service is reachable.
TEST(NoSecretServiceKeychain, WithoutASessionBusTheSecretServiceIsMissingAndFilesStillWork) {
  TemporaryDirectory folder;
  ::setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + (folder.path() / "no-bus").string()).c_str(), 1);
  ::unsetenv("DISPLAY");  // no autolaunched bus either
  LinuxKeychain keychain(folder.path() / "files");
  std::optional<Bytes> value;
  // Every data-protection call, add included, reports missingEntitlement.
  EXPECT_EQ(keychain.copyMatching(protectedQuery, value), status::missingEntitlement);
  EXPECT_EQ(keychain.update(protectedQuery, Bytes{1}), status::missingEntitlement);
  EXPECT_EQ(keychain.add(protectedQuery, Bytes{1}, std::nullopt), status::missingEntitlement);
  EXPECT_EQ(keychain.remove(protectedQuery), status::missingEntitlement);

  // With no secret service, the legacy query still stores and reads back through the file store.
  EXPECT_EQ(keychain.add(fileQuery, Bytes{4, 2}, std::nullopt), status::success);
  EXPECT_EQ(keychain.copyMatching(fileQuery, value), status::success);
  EXPECT_EQ(value, (Bytes{4, 2}));
}

// Here a bus runs but nothing provides the secret service on it, and the keychain reports the same
// missingEntitlement as with no bus at all.
TEST(NoSecretServiceKeychain, ABusWithoutAnyProviderIsMissingTheSecretService) {
  TemporaryDirectory folder;
  PrivateSessionBus bus(folder.path() / "bus");
  LinuxKeychain keychain(folder.path() / "files");
  std::optional<Bytes> value;
  EXPECT_EQ(keychain.copyMatching(protectedQuery, value), status::missingEntitlement);
  EXPECT_EQ(keychain.add(protectedQuery, Bytes{1}, std::nullopt), status::missingEntitlement);
}

}  // namespace
}  // namespace nivora::testing
