/*
 * A LoginItemService double whose status is a plain int the test sets. Register and unregister
 * calls are counted and fail with the stored error code when one is set.
 */
#pragma once

#include <optional>

#include "platform/login_item_service.h"

namespace nivora::testing {

// A login item whose status and failures the test sets.
class FakeLoginItemService final : public LoginItemService {
 public:
  int status() const override { return currentStatus; }
  std::expected<void, std::error_code> registerItem() override {
    // Counted before the failure check, so failed attempts are counted too, and a failure leaves
    // currentStatus unchanged.
    ++registrations;
    if (failure) return std::unexpected(*failure);
    currentStatus = static_cast<int>(LoginItemStatus::enabled);
    return {};
  }
  std::expected<void, std::error_code> unregisterItem() override {
    ++unregistrations;
    if (failure) return std::unexpected(*failure);
    currentStatus = static_cast<int>(LoginItemStatus::notRegistered);
    return {};
  }
  void openSystemSettingsLoginItems() override { ++settingsOpened; }

  // Holds a LoginItemStatus value as an int, exactly as status() reports it; it is zero until the
  // test sets it or a successful call changes it.
  int currentStatus = 0;
  std::optional<std::error_code> failure;
  int registrations = 0;
  int unregistrations = 0;
  int settingsOpened = 0;
};

}  // namespace nivora::testing
