/*
 * Stores byte secrets as Secret Service items through libsecret's synchronous calls, keyed by the
 * service and account attributes of a fixed schema. Each operation connects anew, searches or
 * stores, releases the service, and turns any GError into a KeychainStatus through statusFor.
 * Reads and updates go through withUnlockedItem, which hands the first unlocked match to a
 * callback; removal deletes every match, but only when none is locked. The unique_ptr deleters
 * give each GLib error, table, list and value a single owner, so it is freed on every return path.
 */
#include "platform/linux/secret_service_store.h"

#include <libsecret/secret.h>

#include <memory>

namespace nivora {

namespace status = keychain_status;

namespace {

// Items are matched by their attributes alone, so items written by other tools with the same
// service and account are found too.
const SecretSchema genericPasswordSchema = {
    "viv.ududuverozed.prototype.GenericPassword",
    SECRET_SCHEMA_DONT_MATCH_NAME,
    {
        {"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
        {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
        {"accessible", SECRET_SCHEMA_ATTRIBUTE_STRING},
        {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
    },
    0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
};

// Deleters for unique_ptr, each calling the release function that matches its GLib or libsecret
// type.
struct ErrorDeleter {
  void operator()(GError* error) const { g_error_free(error); }
};
struct HashTableDeleter {
  void operator()(GHashTable* table) const { g_hash_table_unref(table); }
};
struct ItemListDeleter {
  void operator()(GList* list) const { g_list_free_full(list, g_object_unref); }
};
struct ValueDeleter {
  void operator()(SecretValue* value) const { secret_value_unref(value); }
};
using ErrorPointer = std::unique_ptr<GError, ErrorDeleter>;
using AttributesPointer = std::unique_ptr<GHashTable, HashTableDeleter>;
using ItemList = std::unique_ptr<GList, ItemListDeleter>;
using ValuePointer = std::unique_ptr<SecretValue, ValueDeleter>;

// Errors that mean there is no secret service to talk to: no bus, or nobody owning the name.
bool isUnreachable(const GError* error) {
  // D-Bus errors for a service that is unknown, unowned or cannot be started, or for a missing or
  // lost bus connection.
  if (error->domain == G_DBUS_ERROR) {
    switch (error->code) {
      case G_DBUS_ERROR_SERVICE_UNKNOWN:
      case G_DBUS_ERROR_NAME_HAS_NO_OWNER:
      case G_DBUS_ERROR_NO_SERVER:
      case G_DBUS_ERROR_DISCONNECTED:
      case G_DBUS_ERROR_SPAWN_EXEC_FAILED:
      case G_DBUS_ERROR_SPAWN_FORK_FAILED:
      case G_DBUS_ERROR_SPAWN_CHILD_EXITED:
      case G_DBUS_ERROR_SPAWN_CHILD_SIGNALED:
      case G_DBUS_ERROR_SPAWN_FAILED:
      case G_DBUS_ERROR_SPAWN_SERVICE_NOT_FOUND:
      case G_DBUS_ERROR_SPAWN_SERVICE_INVALID:
      case G_DBUS_ERROR_SPAWN_FILE_INVALID:
        return true;
      default:
        return false;
    }
  }
  // I/O errors for a closed, not found or refused connection also count as unreachable.
  return error->domain == G_IO_ERROR && (error->code == G_IO_ERROR_CLOSED || error->code == G_IO_ERROR_NOT_FOUND ||
                                         error->code == G_IO_ERROR_CONNECTION_REFUSED);
}

// The mapping: an unreachable service gives missingEntitlement, a locked item or collection
// interactionNotAllowed, a missing object itemNotFound, anything else internalComponent. The error
// is dereferenced, so it must not be null.
KeychainStatus statusFor(const ErrorPointer& error) {
  if (isUnreachable(error.get())) return status::missingEntitlement;
  if (error->domain == SECRET_ERROR && error->code == SECRET_ERROR_IS_LOCKED) return status::interactionNotAllowed;
  if (error->domain == SECRET_ERROR && error->code == SECRET_ERROR_NO_SUCH_OBJECT) return status::itemNotFound;
  return status::internalComponent;
}

// The session's secret service; missingEntitlement when there is no session bus at all.
KeychainStatus connect(SecretService*& service) {
  GError* raw = nullptr;
  // On success the caller owns the returned reference; search and add release it with
  // g_object_unref.
  service = secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, &raw);
  ErrorPointer error(raw);
  // Without a service, an error outside the unreachable set and the I/O domain gives
  // internalComponent; no error, an unreachable error or any I/O error gives missingEntitlement.
  if (!service) return error && !isUnreachable(error.get()) && error->domain != G_IO_ERROR
                           ? status::internalComponent
                           : status::missingEntitlement;
  return status::success;
}

AttributesPointer attributesFor(const std::string& service, const std::string& account,
                                const std::optional<std::string>& accessible = std::nullopt) {
  // Keys and values are g_strdup copies that the table frees through g_free when it is unreffed.
  AttributesPointer attributes(g_hash_table_new_full(g_str_hash, g_str_equal, g_free, g_free));
  g_hash_table_insert(attributes.get(), g_strdup("service"), g_strdup(service.c_str()));
  g_hash_table_insert(attributes.get(), g_strdup("account"), g_strdup(account.c_str()));
  // accessible is stored only when adding; searches leave it out, so they match items whatever
  // their accessible value.
  if (accessible) g_hash_table_insert(attributes.get(), g_strdup("accessible"), g_strdup(accessible->c_str()));
  return attributes;
}

// Every item with this service and account, locked or not, without unlocking any.
KeychainStatus search(const std::string& serviceName, const std::string& account, SecretSearchFlags extra,
                      ItemList& items) {
  SecretService* service = nullptr;
  if (const auto connected = connect(service); connected != status::success) return connected;
  const auto attributes = attributesFor(serviceName, account);
  GError* raw = nullptr;
  // SECRET_SEARCH_ALL returns every match rather than only the first, and extra adds
  // SECRET_SEARCH_LOAD_SECRETS for copy; no unlock flag is passed, so locked items come back still
  // locked.
  GList* found = secret_service_search_sync(service, &genericPasswordSchema, attributes.get(),
                                            static_cast<SecretSearchFlags>(SECRET_SEARCH_ALL | extra), nullptr, &raw);
  g_object_unref(service);
  ErrorPointer error(raw);
  if (error) return statusFor(error);
  // No match gives a null list with success; callers treat that as no item.
  items.reset(found);
  return status::success;
}

ValuePointer valueOf(std::span<const std::uint8_t> bytes) {
  // The length is passed explicitly, so the bytes need no terminator and may contain zeros.
  return ValuePointer(secret_value_new(reinterpret_cast<const gchar*>(bytes.data()),
                                       static_cast<gssize>(bytes.size()), "application/octet-stream"));
}

// The first unlocked item with this service and account, through `use`; interactionNotAllowed when
// only locked ones exist (they are never unlocked), itemNotFound when there are none.
template <class Use>
KeychainStatus withUnlockedItem(const std::string& service, const std::string& account, SecretSearchFlags extra,
                                Use use) {
  ItemList items;
  if (const auto searched = search(service, account, extra, items); searched != status::success) return searched;
  // Example: matches of a locked item then an unlocked one use the second; a single locked match
  // gives interactionNotAllowed; no match gives itemNotFound.
  bool sawLocked = false;
  for (GList* entry = items.get(); entry; entry = entry->next) {
    auto* item = static_cast<SecretItem*>(entry->data);
    if (secret_item_get_locked(item)) {
      sawLocked = true;
      continue;
    }
    // Only the first unlocked match is used, and whatever `use` returns is the result.
    return use(item);
  }
  return sawLocked ? status::interactionNotAllowed : status::itemNotFound;
}

}  // namespace

KeychainStatus SecretServiceStore::copy(const std::string& service, const std::string& account,
                                        std::optional<std::vector<std::uint8_t>>& value) {
  // Cleared first, so any failure leaves no stale value behind.
  value.reset();
  return withUnlockedItem(service, account, SECRET_SEARCH_LOAD_SECRETS, [&](SecretItem* item) {
    // When the item holds no loaded secret, the call still succeeds with value left empty.
    if (ValuePointer secret(secret_item_get_secret(item)); secret) {
      gsize length = 0;
      const auto* bytes = reinterpret_cast<const std::uint8_t*>(secret_value_get(secret.get(), &length));
      // The bytes are copied out before the SecretValue is released at the end of this scope.
      value.emplace(bytes, bytes + length);
    }
    return status::success;
  });
}

KeychainStatus SecretServiceStore::update(const std::string& service, const std::string& account,
                                          std::span<const std::uint8_t> value) {
  // SECRET_SEARCH_NONE: the old secret need not be loaded to be replaced.
  return withUnlockedItem(service, account, SECRET_SEARCH_NONE, [&](SecretItem* item) {
    GError* raw = nullptr;
    // The temporary SecretValue lives to the end of this full expression, past the synchronous
    // call.
    const bool stored = secret_item_set_secret_sync(item, valueOf(value).get(), nullptr, &raw);
    ErrorPointer error(raw);
    return stored ? status::success : statusFor(error);
  });
}

KeychainStatus SecretServiceStore::add(const std::string& service, const std::string& account,
                                       std::span<const std::uint8_t> value,
                                       const std::optional<std::string>& accessible) {
  SecretService* secretService = nullptr;
  if (const auto connected = connect(secretService); connected != status::success) return connected;
  const auto attributes = attributesFor(service, account, accessible);
  // The label that keyring tools show, naming the account.
  const std::string label = "Nivora Darodo (" + account + ")";
  GError* raw = nullptr;
  // SECRET_COLLECTION_DEFAULT is the only target here where the service may ask the user to
  // unlock.
  const bool stored = secret_service_store_sync(secretService, &genericPasswordSchema, attributes.get(),
                                                SECRET_COLLECTION_DEFAULT, label.c_str(), valueOf(value).get(),
                                                nullptr, &raw);
  g_object_unref(secretService);
  ErrorPointer error(raw);
  return stored ? status::success : statusFor(error);
}

KeychainStatus SecretServiceStore::remove(const std::string& service, const std::string& account) {
  ItemList items;
  if (const auto searched = search(service, account, SECRET_SEARCH_NONE, items); searched != status::success) {
    return searched;
  }
  // A null list means nothing matched.
  if (!items) return status::itemNotFound;
  // All or nothing: a locked item is never unlocked, and then nothing is deleted.
  for (GList* entry = items.get(); entry; entry = entry->next) {
    if (secret_item_get_locked(static_cast<SecretItem*>(entry->data))) return status::interactionNotAllowed;
  }
  // The first failed deletion stops the loop; items deleted before it stay deleted.
  for (GList* entry = items.get(); entry; entry = entry->next) {
    GError* raw = nullptr;
    const bool deleted = secret_item_delete_sync(static_cast<SecretItem*>(entry->data), nullptr, &raw);
    ErrorPointer error(raw);
    if (!deleted) return statusFor(error);
  }
  return status::success;
}

}  // namespace nivora
