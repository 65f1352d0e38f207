#pragma once

#include <xcb/xcb.h>
#include <xcb/xcb_ewmh.h>

#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/geometry.h"
#include "platform/workspace.h"

namespace nivora {

// One connection to the X server with the EWMH atoms, and the window-manager and process
// queries the workspace and the screen layout make. Every query is a synchronous round trip and
// answers "nothing" when the window is gone. xcb itself is thread-safe, so one thread may wait for
// events while another makes requests.
class X11Connection {
 public:
  // `display` null: $DISPLAY.
  static std::expected<std::unique_ptr<X11Connection>, std::string> open(const std::optional<std::string>& display);
  ~X11Connection();
  X11Connection(const X11Connection&) = delete;
  X11Connection& operator=(const X11Connection&) = delete;

  xcb_connection_t* raw() const { return connection_; }
  xcb_ewmh_connection_t* ewmh() { return &ewmh_; }
  xcb_window_t root() const { return screen_->root; }
  int screenNumber() const { return screenNumber_; }
  const xcb_screen_t& screen() const { return *screen_; }
  bool hasError() const { return xcb_connection_has_error(connection_) != 0; }
  void flush() { xcb_flush(connection_); }

  xcb_atom_t atom(const std::string& name);

  // The window manager's view.
  xcb_window_t activeWindow();
  std::vector<xcb_window_t> clientList();
  // Bottom to top.
  std::vector<xcb_window_t> clientListStacking();

  // The process that made the window: _NET_WM_PID when the window says it comes from this host,
  // else the X server's own record of a local client (XRes). Asked afresh every time: the server
  // gives a disconnected client's window ids to the next client.
  std::optional<ProcessIdentifier> processOf(xcb_window_t window);
  // The same for many windows, in one round trip (two when some need XRes).
  std::vector<std::optional<ProcessIdentifier>> processesOf(const std::vector<xcb_window_t>& windows);

  struct WindowClass {
    std::optional<std::string> instance;
    std::optional<std::string> className;
  };
  WindowClass windowClass(xcb_window_t window);
  std::optional<std::string> utf8Property(xcb_window_t window, xcb_atom_t property);
  // Normal or dialog (the type, or its absence, which EWMH reads as one of them) and not
  // skip-taskbar: a window the user switches to.
  bool isRegularWindow(xcb_window_t window);
  // ICCCM WM_STATE Iconic, or EWMH _NET_WM_STATE_HIDDEN.
  bool isIconic(xcb_window_t window);
  // The window's outer rectangle in root coordinates.
  std::optional<Rect> frameOf(xcb_window_t window);

  // Requests to the window manager (ICCCM WM_CHANGE_STATE; EWMH _NET_ACTIVE_WINDOW as a pager,
  // source indication 2). Sent, not awaited.
  void requestIconify(xcb_window_t window);
  void requestActivation(xcb_window_t window);

 private:
  X11Connection() = default;
  // Whether the _NET_WM_STATE reply asked for with `cookie` holds `state`.
  bool wmStateHolds(xcb_get_property_cookie_t cookie, xcb_atom_t state);

  xcb_connection_t* connection_ = nullptr;
  xcb_screen_t* screen_ = nullptr;
  int screenNumber_ = 0;
  xcb_ewmh_connection_t ewmh_{};
  bool ewmhReady_ = false;
  xcb_atom_t wmState_ = XCB_ATOM_NONE;
  xcb_atom_t wmChangeState_ = XCB_ATOM_NONE;
  bool hasResourceExtension_ = false;
  std::string hostName_;
};

}  // namespace nivora
