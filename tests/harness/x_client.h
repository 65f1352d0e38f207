#pragma once

#include <sys/types.h>
#include <xcb/xcb.h>

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

namespace nivora::testing {

// A plain xcb connection of the test's own: a second client of the X server that looks at what
// the window manager and the program did, and acts as the user does (a taskbar's activation
// request, the pointer, keys through XTEST). Deliberately independent of the program's own X code,
// so the program is never checked against itself.
class XClient {
 public:
  // `display` empty: $DISPLAY.
  explicit XClient(const std::string& display = {});
  ~XClient();
  XClient(const XClient&) = delete;
  XClient& operator=(const XClient&) = delete;

  xcb_connection_t* connection() const { return connection_; }
  xcb_window_t root() const { return root_; }
  bool isConnected() const { return connection_ && !xcb_connection_has_error(connection_); }
  // A round trip: everything sent before has been handled by the server.
  void sync() const;

  xcb_atom_t atom(const char* name) const;
  // The root window's _NET_ACTIVE_WINDOW (none: XCB_WINDOW_NONE).
  xcb_window_t activeWindow() const;
  // The window manager's _NET_CLIENT_LIST.
  std::vector<xcb_window_t> clientList() const;
  bool isManaged(xcb_window_t window) const;
  // _NET_CURRENT_DESKTOP.
  std::optional<std::uint32_t> currentDesktop() const;
  // A window property holding one window or cardinal, if set.
  std::optional<std::uint32_t> cardinalProperty(xcb_window_t window, const char* name, xcb_atom_t type) const;
  // ICCCM WM_STATE is IconicState.
  bool isIconic(xcb_window_t window) const;

  // The window's rectangle in root coordinates.
  struct Area {
    int x, y, width, height;
    bool operator==(const Area&) const = default;
    bool intersects(const Area& other) const {
      return x < other.x + other.width && other.x < x + width && y < other.y + other.height && other.y < y + height;
    }
  };
  std::optional<Area> rootArea(xcb_window_t window) const;
  // RandR monitors, in the server's order.
  std::vector<Area> monitors() const;
  // The top-level window (a child of the root) that holds `window`: itself or its frame.
  xcb_window_t topLevel(xcb_window_t window) const;
  // The root's children, bottom to top.
  std::vector<xcb_window_t> stacking() const;
  bool isViewable(xcb_window_t window) const;
  // The highest viewable window that the window manager stacks (override-redirect windows such
  // as menus and the window manager's own helpers left out).
  xcb_window_t topmostManaged() const;
  // The managed client windows (_NET_CLIENT_LIST) of a process (_NET_WM_PID) that are viewable.
  std::vector<xcb_window_t> viewableWindowsOf(pid_t process) const;

  // A plain top-level window of this client, mapped; `keepAbove` asks the window manager to keep
  // it above normal windows, as the panel itself does.
  xcb_window_t createWindow(int x, int y, int width, int height, bool keepAbove = false);
  // A window of the test process itself, as the program's own windows are: it names this process
  // (_NET_WM_PID) and host, and asks for its position. Mapped.
  xcb_window_t createOwnWindow(int x, int y, int width, int height);
  // What a taskbar does when the user clicks a window's button: an EWMH activation request from a
  // pager (source indication 2).
  void requestActivation(xcb_window_t window);
  // Writes the root's _NET_ACTIVE_WINDOW directly, as only a window manager would.
  void setActiveWindowProperty(xcb_window_t window);
  // Changes a root property nobody else uses, so that everyone watching the root gets one more event.
  void touchRootProperty();
  void warpPointer(int x, int y);
  // Returns once the window manager has handled everything the server sent it before the call
  // (keys included): it is asked for a window's frame extents and answers in order.
  bool syncWithWindowManager();

  std::uint8_t grabKeyboard();
  void ungrabKeyboard();
  // Presses the keys in order and releases them in reverse, through the XTEST extension, as a
  // user typing a shortcut ({XK_Alt_L, XK_Tab}).
  void typeKeys(std::initializer_list<std::uint32_t> keysyms);
  void typeKey(std::uint32_t keysym) { typeKeys({keysym}); }
  // Only pressing, or only releasing, in the order given.
  void pressKeys(std::initializer_list<std::uint32_t> keysyms) { sendKeys(XCB_KEY_PRESS, keysyms); }
  void releaseKeys(std::initializer_list<std::uint32_t> keysyms) { sendKeys(XCB_KEY_RELEASE, keysyms); }
  xcb_keycode_t keycode(std::uint32_t keysym) const;

 private:
  // A top-level window with a white background, created but not yet mapped.
  xcb_window_t newWindow(int x, int y, int width, int height);
  void sendKeys(std::uint8_t type, std::initializer_list<std::uint32_t> keysyms);

  xcb_connection_t* connection_ = nullptr;
  xcb_window_t root_ = XCB_WINDOW_NONE;
  xcb_window_t extentsProbe_ = XCB_WINDOW_NONE;
};

}  // namespace nivora::testing
