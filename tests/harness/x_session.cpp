#include "tests/harness/x_session.h"
#include "platform/linux/xcb_reply.h"

#include <signal.h>
#include <xcb/randr.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdlib>
#include <mutex>

#include "tests/harness/wait_for.h"
#include "tests/harness/x_client.h"

namespace nivora::testing {

namespace {

using namespace std::chrono_literals;

// Generous: a loaded machine running tests in parallel can be slow to start a server.
constexpr auto startDeadline = 60s;

// Process groups of the sessions alive in this process, for the crash handler, which may only
// read plain memory.
std::array<std::atomic<pid_t>, 16> liveGroups{};

void killSessionsAndDie(int signal) {
  for (auto& group : liveGroups) {
    if (const pid_t id = group.load(); id > 0) ::kill(-id, SIGKILL);
  }
  ::signal(signal, SIG_DFL);
  ::raise(signal);
}

void remember(pid_t group) {
  static std::once_flag handlers;
  std::call_once(handlers, [] {
    for (const int signal : {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL, SIGTERM, SIGINT}) {
      ::signal(signal, killSessionsAndDie);
    }
  });
  for (auto& slot : liveGroups) {
    pid_t empty = 0;
    if (slot.compare_exchange_strong(empty, group)) return;
  }
}

void forget(pid_t group) {
  for (auto& slot : liveGroups) {
    pid_t expected = group;
    slot.compare_exchange_strong(expected, 0);
  }
}

// The name of the server's first RandR output, which the first monitor takes over.
std::string firstOutputName(const XClient& client) {
  auto* connection = client.connection();
  auto resources = xcbReply(xcb_randr_get_screen_resources_current_reply(
      connection, xcb_randr_get_screen_resources_current(connection, client.root()), nullptr));
  if (!resources || xcb_randr_get_screen_resources_current_outputs_length(resources.get()) < 1) return {};
  const auto output = xcb_randr_get_screen_resources_current_outputs(resources.get())[0];
  auto info = xcbReply(xcb_randr_get_output_info_reply(
      connection, xcb_randr_get_output_info(connection, output, resources->config_timestamp), nullptr));
  if (!info) return {};
  return {reinterpret_cast<const char*>(xcb_randr_get_output_info_name(info.get())),
          static_cast<std::size_t>(xcb_randr_get_output_info_name_length(info.get()))};
}

}  // namespace

XSession::XSession(Options options) {
  failure_ = start(options);
  if (!failure_.empty()) {
    windowManager_.reset();
    server_.reset();
  }
}

XSession::~XSession() {
  if (windowManager_) forget(windowManager_->pid());
  if (server_) forget(server_->pid());
  windowManager_.reset();
  server_.reset();
}

std::string XSession::start(const Options& options) {
  // -displayfd: the server picks a free display and writes its number once it accepts clients.
  // -noreset: the monitors stay when the last client leaves.
  ChildProcess::Options server;
  server.arguments = {"Xvfb", "-displayfd", "1", "-screen", "0",
                      std::to_string(options.width) + "x" + std::to_string(options.height) + "x24", "-nolisten", "tcp",
                      "-noreset"};
  server.captureStandardOutput = true;
  server_ = std::make_unique<ChildProcess>(server);
  remember(server_->pid());
  const auto number = server_->readLine(startDeadline);
  if (!number || number->empty()) return "Xvfb did not start";
  display_ = ":" + *number;
  ::setenv("DISPLAY", display_.c_str(), 1);

  if (!options.monitors.empty()) {
    if (auto failure = splitIntoMonitors(options.monitors); !failure.empty()) return failure;
  }
  if (options.windowManager) return startWindowManager();
  return {};
}

std::string XSession::splitIntoMonitors(const std::vector<Monitor>& monitors) {
  XClient client(display_);
  if (!client.isConnected()) return "cannot connect to Xvfb";
  const std::string output = firstOutputName(client);
  if (output.empty()) return "Xvfb has no RandR output";
  for (std::size_t index = 0; index < monitors.size(); ++index) {
    const auto& monitor = monitors[index];
    // Width/millimetres x height/millimetres + x + y, at about 96 dpi.
    const std::string geometry = std::to_string(monitor.width) + "/" + std::to_string(monitor.width * 254 / 960) + "x" +
                                 std::to_string(monitor.height) + "/" + std::to_string(monitor.height * 254 / 960) +
                                 "+" + std::to_string(monitor.x) + "+" + std::to_string(monitor.y);
    // The first monitor takes the output over, so the output's own monitor gives way to it.
    ChildProcess::Options xrandr;
    xrandr.arguments = {"xrandr", "--display", display_, "--setmonitor", "monitor-" + std::to_string(index + 1),
                        geometry, index == 0 ? output : "none"};
    xrandr.silenceStandardOutput = true;
    ChildProcess command(xrandr);
    if (command.waitForExit(startDeadline) != 0) return "xrandr refused the monitor " + geometry;
  }
  if (client.monitors().size() != monitors.size()) return "the server does not report the monitors set";
  return {};
}

std::string XSession::startWindowManager() {
  // Openbox's own default configuration and theme, whatever the user running the tests has set up
  // and whatever XDG folders the test has made its own (the XDG defaults for the system folders).
  ChildProcess::Options windowManager;
  windowManager.arguments = {"openbox", "--sm-disable"};
  windowManager.silenceStandardOutput = true;
  windowManager.environment = {{"XDG_CONFIG_HOME", (home_.path() / "config").string()},
                               {"XDG_CACHE_HOME", (home_.path() / "cache").string()},
                               {"XDG_DATA_HOME", (home_.path() / "data").string()},
                               {"XDG_CONFIG_DIRS", "/etc/xdg"},
                               {"XDG_DATA_DIRS", "/usr/local/share:/usr/share"}};
  windowManager_ = std::make_unique<ChildProcess>(windowManager);
  remember(windowManager_->pid());

  XClient client(display_);
  if (!client.isConnected()) return "cannot connect to Xvfb";
  // Openbox announces itself once it has taken the screen over. (It sets no _NET_ACTIVE_WINDOW
  // until a window is focused, so that property cannot tell it has started.)
  if (!waitFor([&] { return client.cardinalProperty(client.root(), "_NET_SUPPORTING_WM_CHECK", XCB_ATOM_WINDOW).has_value(); },
               startDeadline)) {
    return "openbox did not announce itself";
  }
  // It manages windows: a probe is managed, then destroyed and let go. Openbox announces itself before it listens to
  // events, and a request made in between is lost: mapping the probe again asks once more, until
  // it is answered.
  const xcb_window_t probe = client.createWindow(0, 0, 10, 10);
  const auto deadline = std::chrono::steady_clock::now() + startDeadline;
  bool managed = false;
  for (auto patience = 50ms; !managed && std::chrono::steady_clock::now() < deadline; patience = std::min(2 * patience, 1000ms)) {
    managed = waitFor([&] { return client.isManaged(probe); }, patience);
    if (!managed) {
      xcb_unmap_window(client.connection(), probe);
      xcb_map_window(client.connection(), probe);
      xcb_flush(client.connection());
    }
  }
  if (!managed) return "openbox did not manage a window";
  xcb_destroy_window(client.connection(), probe);
  xcb_flush(client.connection());
  if (!waitFor([&] { return !client.isManaged(probe); }, startDeadline)) {
    return "openbox did not let go of a destroyed window";
  }
  return {};
}

}  // namespace nivora::testing
