#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "tests/doubles/child_process.h"

namespace nivora::testing {

// A D-Bus session bus of the test's own, with no service activation: only what the test starts
// runs on it. The test process's DBUS_SESSION_BUS_ADDRESS points at it while it exists.
class PrivateSessionBus {
 public:
  explicit PrivateSessionBus(const std::filesystem::path& folder);
  ~PrivateSessionBus();

  const std::string& address() const { return address_; }
  // Waits until `name` has an owner on this bus.
  bool waitForName(const std::string& name) const;

 private:
  std::unique_ptr<ChildProcess> daemon_;
  std::string address_;
  std::string previousAddress_;
  bool hadPreviousAddress_ = false;
};

// GNOME Keyring's secret service on a private bus, with a login keyring unlocked by a password
// the test knows and stored in the test's folder.
class TestKeyring {
 public:
  TestKeyring(const PrivateSessionBus& bus, const std::filesystem::path& folder);
  bool isReady() const { return ready_; }

 private:
  std::unique_ptr<ChildProcess> daemon_;
  bool ready_ = false;
};

}  // namespace nivora::testing
