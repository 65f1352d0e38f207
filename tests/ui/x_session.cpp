/*
 * Runs a private Xvfb server, and openbox when asked, for UI tests, and gives tests a second raw
 * xcb connection to inspect and drive it. XSession starts the server, reads the display number it
 * picks and points DISPLAY at it. When a window manager is wanted, it also waits until one is
 * announced on the root window; isReady tells whether all steps succeeded. XClient connects to
 * whatever DISPLAY names, so it has to be made after the session. It wraps round-trip queries,
 * window creation and XTEST key presses. waitFor polls a condition with an optional event pump.
 */
#include "tests/ui/x_session.h"

#include <xcb/xtest.h>

#include <cstdlib>
#include <cstring>
#include <thread>

namespace nivora::testing {

namespace {

// xcb replies are allocated with malloc and belong to the caller, so they are freed with
// std::free. A failed request yields a null, empty pointer.
template <class T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;
template <class T>
Reply<T> reply(T* value) {
  return Reply<T>(value, &std::free);
}

}  // namespace

// The order is pump, check, then deadline, so the condition is checked at least once even with a
// zero timeout. Polls are about 5 ms apart, so a 10 s timeout allows roughly 2000 checks.
bool waitFor(const std::function<bool()>& condition, std::chrono::milliseconds timeout,
             const std::function<void()>& pump) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    if (pump) pump();
    if (condition()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

XSession::XSession(Options options) {
  // -displayfd: the server picks a free display and writes its number to standard output.
  ChildProcess::Options server;
  server.arguments = {"Xvfb", "-displayfd", "1", "-screen", "0",
                      std::to_string(options.width) + "x" + std::to_string(options.height) + "x24", "-nolisten", "tcp",
                      "-noreset"};
  // The display number written to standard output is read through this capture.
  server.captureStandardOutput = true;
  server_ = std::make_unique<ChildProcess>(server);
  const auto number = server_->readLine(std::chrono::seconds(20));
  // If no line comes within 20 s, or it is empty, the session stays not ready and DISPLAY is left
  // as it was.
  if (!number || number->empty()) return;
  display_ = ":" + *number;
  ::setenv("DISPLAY", display_.c_str(), 1);
  if (!options.windowManager) {
    ready_ = true;
    return;
  }
  ChildProcess::Options windowManager;
  windowManager.arguments = {"openbox", "--sm-disable"};
  windowManager_ = std::make_unique<ChildProcess>(windowManager);
  XClient client;
  // EWMH window managers set _NET_SUPPORTING_WM_CHECK on the root window. The session is ready
  // only once that appears within waitFor's default 10 s.
  ready_ = client.isConnected() && waitFor([&] {
             return client.cardinalProperty(client.root(), "_NET_SUPPORTING_WM_CHECK", XCB_ATOM_WINDOW).has_value();
           });
}

// The window manager comes first, then the server. A process that was never started is left out.
std::vector<pid_t> XSession::processGroups() const {
  std::vector<pid_t> groups;
  if (windowManager_) groups.push_back(windowManager_->pid());
  if (server_) groups.push_back(server_->pid());
  return groups;
}

// Releases the window manager before the server it is a client of.
XSession::~XSession() {
  windowManager_.reset();
  server_.reset();
}

// Connects to the display in DISPLAY and uses the first screen's root. On a connection error,
// root_ stays XCB_WINDOW_NONE and isConnected reports false.
XClient::XClient() {
  connection_ = xcb_connect(nullptr, nullptr);
  if (xcb_connection_has_error(connection_)) return;
  root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
}

XClient::~XClient() {
  if (connection_) xcb_disconnect(connection_);
}

// Passing 0 for only_if_exists interns the name if it is new. Without a reply, the result is
// XCB_ATOM_NONE.
xcb_atom_t XClient::atom(const char* name) const {
  auto answer =
      reply(xcb_intern_atom_reply(connection_, xcb_intern_atom(connection_, 0, std::strlen(name), name), nullptr));
  return answer ? answer->atom : xcb_atom_t{XCB_ATOM_NONE};
}

// Reads only the first 32-bit unit of a property of `type`. A property that is unset, of another
// type or shorter than 4 bytes gives nullopt.
std::optional<std::uint32_t> XClient::cardinalProperty(xcb_window_t window, const char* name, xcb_atom_t type) const {
  auto answer = reply(xcb_get_property_reply(
      connection_, xcb_get_property(connection_, 0, window, atom(name), type, 0, 1), nullptr));
  if (!answer || xcb_get_property_value_length(answer.get()) < 4) return std::nullopt;
  return *static_cast<std::uint32_t*>(xcb_get_property_value(answer.get()));
}

xcb_window_t XClient::activeWindow() const {
  return cardinalProperty(root_, "_NET_ACTIVE_WINDOW", XCB_ATOM_WINDOW).value_or(std::uint32_t{XCB_WINDOW_NONE});
}

// Geometry supplies the size. Its position is relative to the parent, which may be a frame, so the
// origin is translated to root coordinates instead. Both queries must succeed.
std::optional<XClient::Area> XClient::rootArea(xcb_window_t window) const {
  auto geometry = reply(xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, window), nullptr));
  if (!geometry) return std::nullopt;
  auto translated = reply(xcb_translate_coordinates_reply(
      connection_, xcb_translate_coordinates(connection_, window, root_, 0, 0), nullptr));
  if (!translated) return std::nullopt;
  return Area{translated->dst_x, translated->dst_y, geometry->width, geometry->height};
}

// Climbs parents until the next one is the root, so a framed window yields its frame. A failed
// query, or the root itself, returns the current window.
xcb_window_t XClient::topLevel(xcb_window_t window) const {
  for (;;) {
    auto tree = reply(xcb_query_tree_reply(connection_, xcb_query_tree(connection_, window), nullptr));
    if (!tree || tree->parent == root_ || tree->parent == XCB_WINDOW_NONE) return window;
    window = tree->parent;
  }
}

// The X server lists a window's children in stacking order, bottom first.
std::vector<xcb_window_t> XClient::stacking() const {
  auto tree = reply(xcb_query_tree_reply(connection_, xcb_query_tree(connection_, root_), nullptr));
  if (!tree) return {};
  const auto* children = xcb_query_tree_children(tree.get());
  return {children, children + xcb_query_tree_children_length(tree.get())};
}

bool XClient::isViewable(xcb_window_t window) const {
  auto attributes =
      reply(xcb_get_window_attributes_reply(connection_, xcb_get_window_attributes(connection_, window), nullptr));
  return attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
}

// Scans from the top down and returns the first window that is viewable and not override-redirect.
xcb_window_t XClient::topmostManaged() const {
  const auto windows = stacking();
  for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
    auto attributes =
        reply(xcb_get_window_attributes_reply(connection_, xcb_get_window_attributes(connection_, *it), nullptr));
    if (attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE && !attributes->override_redirect) return *it;
  }
  return XCB_WINDOW_NONE;
}

// Sets a white background and no border. When keepAbove is set, _NET_WM_STATE is written before
// mapping so the window manager sees it when it manages the window. The flush sends the requests
// before the id is returned.
xcb_window_t XClient::createWindow(int x, int y, int width, int height, bool keepAbove) {
  const xcb_window_t window = xcb_generate_id(connection_);
  const auto* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
  const std::uint32_t values[] = {screen->white_pixel};
  xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window, root_, static_cast<std::int16_t>(x),
                    static_cast<std::int16_t>(y), static_cast<std::uint16_t>(width), static_cast<std::uint16_t>(height),
                    0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_BACK_PIXEL, values);
  if (keepAbove) {
    const xcb_atom_t above = atom("_NET_WM_STATE_ABOVE");
    xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window, atom("_NET_WM_STATE"), XCB_ATOM_ATOM, 32, 1,
                        &above);
  }
  xcb_map_window(connection_, window);
  xcb_flush(connection_);
  return window;
}

// Returns the grab status from the reply, where 0 means success. 0xff stands for no reply.
std::uint8_t XClient::grabKeyboard() {
  auto answer = reply(xcb_grab_keyboard_reply(
      connection_,
      xcb_grab_keyboard(connection_, 0, root_, XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC), nullptr));
  return answer ? answer->status : std::uint8_t{0xff};
}

void XClient::ungrabKeyboard() {
  xcb_ungrab_keyboard(connection_, XCB_CURRENT_TIME);
  xcb_flush(connection_);
}

// Fetches the whole keyboard map in one request. It is a table of count rows with
// keysyms_per_keycode entries each. With 4 per code, the keycode at index 2, level 1 is symbols[2
// * 4 + 1] = symbols[9]. The first match in ascending keycode order wins; 0 means not found.
xcb_keycode_t XClient::keycode(std::uint32_t keysym) const {
  const auto* setup = xcb_get_setup(connection_);
  const int count = setup->max_keycode - setup->min_keycode + 1;
  auto mapping = reply(xcb_get_keyboard_mapping_reply(
      connection_, xcb_get_keyboard_mapping(connection_, setup->min_keycode, static_cast<std::uint8_t>(count)),
      nullptr));
  if (!mapping) return 0;
  const auto* symbols = xcb_get_keyboard_mapping_keysyms(mapping.get());
  const int perCode = mapping->keysyms_per_keycode;
  for (int code = 0; code < count; ++code) {
    for (int level = 0; level < perCode; ++level) {
      if (symbols[code * perCode + level] == keysym) return static_cast<xcb_keycode_t>(setup->min_keycode + code);
    }
  }
  return 0;
}

// Sends a press and then a release of the same keycode, and flushes both together.
void XClient::typeKey(std::uint32_t keysym) {
  const xcb_keycode_t code = keycode(keysym);
  xcb_test_fake_input(connection_, XCB_KEY_PRESS, code, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
  xcb_test_fake_input(connection_, XCB_KEY_RELEASE, code, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
  xcb_flush(connection_);
}

}  // namespace nivora::testing
