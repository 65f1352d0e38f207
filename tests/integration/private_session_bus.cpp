/*
 * Starts a private dbus-daemon from a config written into the given folder, reads the bus address
 * it prints, and points DBUS_SESSION_BUS_ADDRESS at it until destruction, when the previous value
 * is restored or the variable removed. waitForName blocks on a private GLib main context until a
 * name gains an owner or 20 seconds pass. TestKeyring needs a running bus: it starts
 * gnome-keyring-daemon with that address and its data under the folder, then waits for the secrets
 * name.
 */
#include "tests/integration/private_session_bus.h"

#include <gio/gio.h>

#include <cstdlib>
#include <fstream>
#include <stdexcept>

namespace nivora::testing {

namespace fs = std::filesystem;

PrivateSessionBus::PrivateSessionBus(const fs::path& folder) {
  fs::create_directories(folder);
  const fs::path config = folder / "session-bus.conf";
  // A session-type bus listening on a Unix socket in the folder, with EXTERNAL authentication and
  // a policy that lets anyone send, eavesdrop and own any name.
  std::ofstream(config) << R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=)" << folder.string() << R"(</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)";
  ChildProcess::Options options;
  // --nofork keeps the daemon as the child process itself, and --print-address=1 writes its
  // address to standard output, which is captured.
  options.arguments = {"dbus-daemon", "--config-file=" + config.string(), "--nofork", "--print-address=1"};
  options.captureStandardOutput = true;
  daemon_ = std::make_unique<ChildProcess>(options);
  const auto address = daemon_->readLine(std::chrono::seconds(20));
  // A missing or empty first line within 20 seconds means the daemon did not start.
  if (!address || address->empty()) throw std::runtime_error("the private session bus did not start");
  address_ = *address;
  // Saved so the destructor can put the environment back as it was.
  if (const char* previous = std::getenv("DBUS_SESSION_BUS_ADDRESS")) {
    hadPreviousAddress_ = true;
    previousAddress_ = previous;
  }
  ::setenv("DBUS_SESSION_BUS_ADDRESS", address_.c_str(), 1);
}

PrivateSessionBus::~PrivateSessionBus() {
  if (hadPreviousAddress_) {
    ::setenv("DBUS_SESSION_BUS_ADDRESS", previousAddress_.c_str(), 1);
  } else {
    ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
  }
}

bool PrivateSessionBus::waitForName(const std::string& name) const {
  // A fresh context made thread-default before the watch is created, so the watch and timeout
  // callbacks are dispatched only by the loop below.
  GMainContext* context = g_main_context_new();
  g_main_context_push_thread_default(context);
  bool appeared = false;
  bool timedOut = false;
  GDBusConnection* connection = g_dbus_connection_new_for_address_sync(
      address_.c_str(),
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, nullptr);
  // With no connection the wait is skipped and false is returned at once.
  if (connection) {
    const guint watch = g_bus_watch_name_on_connection(
        connection, name.c_str(), G_BUS_NAME_WATCHER_FLAGS_NONE,
        [](GDBusConnection*, const gchar*, const gchar*, gpointer flag) { *static_cast<bool*>(flag) = true; },
        nullptr, &appeared, nullptr);
    GSource* deadline = g_timeout_source_new_seconds(20);
    g_source_set_callback(
        deadline,
        [](gpointer flag) -> gboolean {
          *static_cast<bool*>(flag) = true;
          return G_SOURCE_REMOVE;
        },
        &timedOut, nullptr);
    g_source_attach(deadline, context);
    while (!appeared && !timedOut) g_main_context_iteration(context, TRUE);
    g_source_destroy(deadline);
    g_source_unref(deadline);
    g_bus_unwatch_name(watch);
    g_object_unref(connection);
  }
  g_main_context_pop_thread_default(context);
  g_main_context_unref(context);
  return appeared;
}

TestKeyring::TestKeyring(const PrivateSessionBus& bus, const fs::path& folder) {
  const fs::path data = folder / "data";
  const fs::path runtime = folder / "runtime";
  fs::create_directories(data);
  fs::create_directories(runtime);
  // Owner-only permissions, as the XDG base directory rules require of a runtime directory.
  fs::permissions(runtime, fs::perms::owner_all);
  ChildProcess::Options options;
  // --unlock reads the login keyring's password from standard input, which is given below.
  options.arguments = {"gnome-keyring-daemon", "--foreground", "--unlock", "--components=secrets"};
  options.environment = {{"DBUS_SESSION_BUS_ADDRESS", bus.address()},
                         {"XDG_DATA_HOME", data.string()},
                         {"XDG_RUNTIME_DIR", runtime.string()},
                         {"HOME", folder.string()}};
  options.standardInput = "keyring-test-password";
  options.captureStandardOutput = true;
  daemon_ = std::make_unique<ChildProcess>(options);
  // False when the secrets name did not appear on the bus within 20 seconds.
  ready_ = bus.waitForName("org.freedesktop.secrets");
}

}  // namespace nivora::testing
