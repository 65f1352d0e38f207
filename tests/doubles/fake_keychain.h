/*
 * An in-memory Keychain double with one item slot per backend. Each operation first logs itself,
 * then returns a forced status if the test set one; otherwise it acts on the selected store like a
 * single-item keychain. The query's backend field picks the store, and its interaction flag only
 * shows up in the log.
 */
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/keychain.h"

namespace nivora::testing {

// Two in-memory keychains (data protection and file based) with statuses the test can force,
// recording every call as "copy dataProtection no-prompt", "add legacy may-prompt".
class FakeKeychain final : public Keychain {
 public:
  using Bytes = std::vector<std::uint8_t>;

  struct Store {
    std::optional<Bytes> item;
    // When set, copy still reports success but leaves the value empty, standing for an item that
    // is stored as something other than bytes.
    bool itemIsNotBytes = false;
    // Set only by a successful add and cleared by remove; update leaves it as it was.
    std::optional<std::string> accessible;
    // Status answered instead of doing the operation, by operation name ("copy", "update", "add",
    // "remove"); "*" for every operation.
    std::map<std::string, KeychainStatus> forced;

    std::optional<KeychainStatus> forcedFor(const std::string& operation) const {
      if (auto found = forced.find(operation); found != forced.end()) return found->second;
      // An entry for the specific operation wins over "*": with {"*": X, "copy": Y}, copy answers
      // Y and update answers X.
      if (auto all = forced.find("*"); all != forced.end()) return all->second;
      return std::nullopt;
    }
  };

  KeychainStatus copyMatching(const KeychainQuery& query, std::optional<Bytes>& value) override {
    // Cleared first, so the caller's value is empty on every path except a successful read of byte
    // data.
    value.reset();
    auto& store = record("copy", query);
    // A forced status is returned before the store is examined, so a forced copy never reveals the
    // item.
    if (auto forced = store.forcedFor("copy")) return *forced;
    if (!store.item) return keychain_status::itemNotFound;
    if (!store.itemIsNotBytes) value = store.item;
    return keychain_status::success;
  }
  KeychainStatus update(const KeychainQuery& query, std::span<const std::uint8_t> bytes) override {
    auto& store = record("update", query);
    if (auto forced = store.forcedFor("update")) return *forced;
    // Update only changes an item that already exists; a missing item gives itemNotFound and
    // nothing is created.
    if (!store.item) return keychain_status::itemNotFound;
    store.item = Bytes(bytes.begin(), bytes.end());
    return keychain_status::success;
  }
  KeychainStatus add(const KeychainQuery& query, std::span<const std::uint8_t> bytes,
                     const std::optional<std::string>& accessible) override {
    auto& store = record("add", query);
    if (auto forced = store.forcedFor("add")) return *forced;
    // Add refuses to overwrite: an existing item gives duplicateItem and leaves both the bytes and
    // the accessibility untouched.
    if (store.item) return keychain_status::duplicateItem;
    store.item = Bytes(bytes.begin(), bytes.end());
    store.accessible = accessible;
    return keychain_status::success;
  }
  KeychainStatus remove(const KeychainQuery& query) override {
    auto& store = record("remove", query);
    if (auto forced = store.forcedFor("remove")) return *forced;
    if (!store.item) return keychain_status::itemNotFound;
    store.item.reset();
    store.accessible.reset();
    return keychain_status::success;
  }

  Store dataProtection;
  Store legacy;
  std::vector<std::string> calls;

 private:
  Store& record(const std::string& operation, const KeychainQuery& query) {
    const bool isDataProtection = query.backend == KeychainBackend::dataProtection;
    // The call is logged before any forced status applies, so forced failures still appear in
    // calls.
    calls.push_back(operation + (isDataProtection ? " dataProtection" : " legacy") +
                    (query.disallowInteraction ? " no-prompt" : " may-prompt"));
    return isDataProtection ? dataProtection : legacy;
  }
};

}  // namespace nivora::testing
