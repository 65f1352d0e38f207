#pragma once

#include <xcb/xcb.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/doubles/child_process.h"

namespace nivora::testing {

// An X server of the test's own (Xvfb) with the openbox window manager, started on a free display
// and stopped with the object. DISPLAY points at it while it exists.
class XSession {
 public:
  struct Options {
    int width = 1280;
    int height = 800;
    bool windowManager = true;
  };
  explicit XSession(Options options);
  ~XSession();

  const std::string& display() const { return display_; }
  // The process groups of the server and the window manager, for stopping them from a signal
  // handler when the test process dies.
  std::vector<pid_t> processGroups() const;
  bool isReady() const { return ready_; }

 private:
  std::unique_ptr<ChildProcess> server_;
  std::unique_ptr<ChildProcess> windowManager_;
  std::string display_;
  bool ready_ = false;
};

// A plain xcb connection of the test's own, as a second client of the X server.
class XClient {
 public:
  XClient();
  ~XClient();
  XClient(const XClient&) = delete;
  XClient& operator=(const XClient&) = delete;

  xcb_connection_t* connection() const { return connection_; }
  xcb_window_t root() const { return root_; }
  bool isConnected() const { return connection_ && !xcb_connection_has_error(connection_); }

  xcb_atom_t atom(const char* name) const;
  // The root window's _NET_ACTIVE_WINDOW (none: XCB_WINDOW_NONE).
  xcb_window_t activeWindow() const;
  // A window property holding one window or cardinal, if set.
  std::optional<std::uint32_t> cardinalProperty(xcb_window_t window, const char* name, xcb_atom_t type) const;
  // The window's rectangle in root coordinates.
  struct Area {
    int x, y, width, height;
    bool operator==(const Area&) const = default;
  };
  std::optional<Area> rootArea(xcb_window_t window) const;
  // The top-level window (a child of the root) that holds `window`: itself or its frame.
  xcb_window_t topLevel(xcb_window_t window) const;
  // The root's children, bottom to top.
  std::vector<xcb_window_t> stacking() const;
  bool isViewable(xcb_window_t window) const;
  // The highest viewable window that the window manager stacks (override-redirect windows such
  // as menus and the window manager's own helpers left out).
  xcb_window_t topmostManaged() const;
  // A plain top-level window of this client, mapped; `keepAbove` asks the window manager to keep
  // it above normal windows, as the panel itself does.
  xcb_window_t createWindow(int x, int y, int width, int height, bool keepAbove = false);
  std::uint8_t grabKeyboard();
  void ungrabKeyboard();
  // Presses and releases a key through the XTEST extension.
  void typeKey(std::uint32_t keysym);
  xcb_keycode_t keycode(std::uint32_t keysym) const;

 private:
  xcb_connection_t* connection_ = nullptr;
  xcb_window_t root_ = XCB_WINDOW_NONE;
};

// Waits for `condition`, letting `pump` process events (Qt's, or nothing), until `timeout`.
// For outcomes that depend on a real X server and window manager; not a timing assertion.
bool waitFor(const std::function<bool()>& condition, std::chrono::milliseconds timeout = std::chrono::seconds(10),
             const std::function<void()>& pump = {});

}  // namespace nivora::testing
