#pragma once

#include <unistd.h>

#include <atomic>
#include <expected>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/linux/desktop_entry_index.h"
#include "platform/linux/x11_connection.h"
#include "platform/linux/xdg_paths.h"
#include "platform/workspace.h"
#include "support/main_queue.h"
#include "support/signal.h"

namespace nivora {

class ProcessExitWatcher;
class X11RunningApplication;

// The applications of an X11 desktop, seen through the window manager (EWMH, ICCCM): an
// application is a process with managed top-level windows, identified by its desktop entry.
// Activation events come from the root window's _NET_ACTIVE_WINDOW when it names a window of
// another process than before (None in between counts as a change, so an application shown again
// after nothing was active is activated again, and gated again if it must be); termination events
// from the processes' exits. A thread waits for X events and another for process exits; both hand them to
// the main queue, where all state lives.
class X11Workspace final : public Workspace, public std::enable_shared_from_this<X11Workspace> {
 public:
  struct Options {
    // None: $DISPLAY.
    std::optional<std::string> display;
    // Windows of this process are the program's own.
    ProcessIdentifier ownProcess = ::getpid();
    std::string ownBundleIdentifier = std::string(xdg::programIdentifier);
    std::vector<std::filesystem::path> applicationFolders = DesktopEntryIndex::applicationFolders();
  };

  static std::expected<std::shared_ptr<X11Workspace>, std::string> connect(std::shared_ptr<MainQueue> mainQueue,
                                                                           Options options);
  ~X11Workspace() override;
  X11Workspace(const X11Workspace&) = delete;
  X11Workspace& operator=(const X11Workspace&) = delete;

  Subscription onDidActivateApplication(std::function<void(RunningApplicationHandle)> handler) override;
  Subscription onDidTerminateApplication(std::function<void(RunningApplicationHandle)> handler) override;
  RunningApplicationHandle frontmostApplication() const override;
  std::vector<RunningApplicationHandle> runningApplications() const override;
  ApplicationIcon iconForFile(const std::string& path) const override;
  void openURL(const std::string& url) override;
  std::optional<std::string> fileManagerBundleIdentifier() const override;

  // The application of a window, or none when its process cannot be told.
  RunningApplicationHandle applicationForWindow(xcb_window_t window) const;
  // False once the X server has gone.
  bool isConnected() const { return connected_; }

  // For the running applications: the current state and requests, by process.
  ActivationPolicy activationPolicyOf(ProcessIdentifier process) const;
  bool isActive(ProcessIdentifier process) const;
  bool isHidden(ProcessIdentifier process) const;
  void hide(ProcessIdentifier process);
  void activate(ProcessIdentifier process);

 private:
  X11Workspace(std::shared_ptr<MainQueue> mainQueue, Options options, std::unique_ptr<X11Connection> connection);
  void start();
  void readEvents();
  void handle(const xcb_generic_event_t& event);
  void activeWindowChanged();
  void clientListChanged() const;
  void processExited(ProcessIdentifier process);

  // A managed top-level window and the process that made it.
  struct ManagedWindow {
    xcb_window_t window;
    ProcessIdentifier process;
    auto operator<=>(const ManagedWindow&) const = default;
  };
  std::optional<ProcessIdentifier> processOfWindow(xcb_window_t window) const;
  // The given windows (the client list when none given) whose process is known.
  std::vector<ManagedWindow> managedWindows(std::vector<xcb_window_t> windows) const;
  std::vector<ManagedWindow> managedWindows() const;
  std::vector<xcb_window_t> windowsOf(ProcessIdentifier process) const;
  std::shared_ptr<X11RunningApplication> applicationOf(ProcessIdentifier process, xcb_window_t window) const;
  void identify(X11RunningApplication& application, xcb_window_t window) const;

  std::shared_ptr<MainQueue> mainQueue_;
  Options options_;
  std::unique_ptr<X11Connection> x_;
  xcb_window_t wakeWindow_ = XCB_WINDOW_NONE;
  xcb_atom_t activeWindowAtom_ = XCB_ATOM_NONE;
  xcb_atom_t clientListAtom_ = XCB_ATOM_NONE;
  xcb_atom_t gtkApplicationIdAtom_ = XCB_ATOM_NONE;
  std::atomic<bool> stopping_ = false;
  std::thread eventThread_;
  bool connected_ = true;

  // Main-thread state. Lookups fill the caches, so const queries may update them. Nothing is
  // cached by window alone: the server gives a disconnected client's window ids to the next one.
  mutable std::unique_ptr<ProcessExitWatcher> exits_;
  mutable DesktopEntryIndex entries_;
  mutable std::map<ProcessIdentifier, std::shared_ptr<X11RunningApplication>> applications_;
  // Windows already looked at for their desktop entry, with the entries as they are now.
  mutable std::set<ManagedWindow> examinedWindows_;
  std::map<ProcessIdentifier, xcb_window_t> lastActiveWindow_;
  xcb_window_t activeWindow_ = XCB_WINDOW_NONE;
  std::optional<ProcessIdentifier> activeProcess_;
  Signal<RunningApplicationHandle> activated_;
  Signal<RunningApplicationHandle> terminated_;
};

}  // namespace nivora
