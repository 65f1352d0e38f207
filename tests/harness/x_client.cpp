/*
 * Implements the test's own X client on a plain xcb connection. Queries read root and window
 * properties, the window tree, window attributes and RandR monitors, and block on their replies.
 * Actions create windows, send EWMH client messages, move the pointer and fake keys through XTEST,
 * and then flush, or call sync for a full round trip. Every request goes through the one
 * connection_ opened in the constructor. Window manager effects come later, so
 * syncWithWindowManager waits on a probe window that extentsProbe_ keeps across calls.
 */
#include "tests/harness/x_client.h"
#include "platform/linux/xcb_reply.h"

#include <xcb/randr.h>
#include <xcb/xtest.h>

#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <chrono>
#include <memory>
#include <thread>

namespace nivora::testing {

namespace {

// ICCCM IconicState, compared with the first 32-bit word of WM_STATE.
constexpr std::uint32_t iconicState = 3;

}  // namespace

XClient::XClient(const std::string& display) {
  connection_ = xcb_connect(display.empty() ? nullptr : display.c_str(), nullptr);
  // On failure root_ stays XCB_WINDOW_NONE, and isConnected reports the error; the destructor
  // still disconnects.
  if (xcb_connection_has_error(connection_)) return;
  root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
}

XClient::~XClient() {
  if (connection_) xcb_disconnect(connection_);
}

// Any request with a reply forces a round trip; the reply of the input focus query is only freed.
void XClient::sync() const { std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr)); }

xcb_atom_t XClient::atom(const char* name) const {
  // only_if_exists is 0, so an unknown name is created on the server; XCB_ATOM_NONE only when no
  // reply came.
  auto answer = xcbReply(xcb_intern_atom_reply(
      connection_, xcb_intern_atom(connection_, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr));
  return answer ? answer->atom : xcb_atom_t{XCB_ATOM_NONE};
}

std::optional<std::uint32_t> XClient::cardinalProperty(xcb_window_t window, const char* name, xcb_atom_t type) const {
  // Only one 32-bit unit is asked for, so a list yields its first item. An unset property, a
  // different type, or fewer than four bytes gives nullopt.
  auto answer = xcbReply(xcb_get_property_reply(
      connection_, xcb_get_property(connection_, 0, window, atom(name), type, 0, 1), nullptr));
  if (!answer || xcb_get_property_value_length(answer.get()) < 4) return std::nullopt;
  return *static_cast<std::uint32_t*>(xcb_get_property_value(answer.get()));
}

xcb_window_t XClient::activeWindow() const {
  // An absent property gives XCB_WINDOW_NONE.
  return cardinalProperty(root_, "_NET_ACTIVE_WINDOW", XCB_ATOM_WINDOW).value_or(std::uint32_t{XCB_WINDOW_NONE});
}

std::vector<xcb_window_t> XClient::clientList() const {
  // At most 4096 32-bit units are fetched. The count is the byte length over four, so 12 bytes
  // give 3 windows.
  auto answer = xcbReply(xcb_get_property_reply(
      connection_, xcb_get_property(connection_, 0, root_, atom("_NET_CLIENT_LIST"), XCB_ATOM_WINDOW, 0, 4096),
      nullptr));
  if (!answer || answer->format != 32) return {};
  const auto* windows = static_cast<const xcb_window_t*>(xcb_get_property_value(answer.get()));
  return {windows, windows + xcb_get_property_value_length(answer.get()) / 4};
}

bool XClient::isManaged(xcb_window_t window) const {
  // Fetches the whole list on each call; managed here means listed by the window manager.
  const auto windows = clientList();
  return std::find(windows.begin(), windows.end(), window) != windows.end();
}

std::optional<std::uint32_t> XClient::currentDesktop() const {
  return cardinalProperty(root_, "_NET_CURRENT_DESKTOP", XCB_ATOM_CARDINAL);
}

bool XClient::isIconic(xcb_window_t window) const {
  const xcb_atom_t wmState = atom("WM_STATE");
  // WM_STATE is read with its own atom as the type, two units long: the state and then the icon
  // window.
  auto answer = xcbReply(xcb_get_property_reply(connection_, xcb_get_property(connection_, 0, window, wmState, wmState, 0, 2),
                                             nullptr));
  if (!answer || answer->format != 32 || xcb_get_property_value_length(answer.get()) < 4) return false;
  return *static_cast<const std::uint32_t*>(xcb_get_property_value(answer.get())) == iconicState;
}

std::optional<XClient::Area> XClient::rootArea(xcb_window_t window) const {
  // The size comes from the geometry and the position from translating the window's origin into
  // root coordinates. A reparented client therefore gives its place on screen, not its offset
  // inside its frame.
  auto geometry = xcbReply(xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, window), nullptr));
  if (!geometry) return std::nullopt;
  auto translated = xcbReply(xcb_translate_coordinates_reply(
      connection_, xcb_translate_coordinates(connection_, window, root_, 0, 0), nullptr));
  if (!translated) return std::nullopt;
  return Area{translated->dst_x, translated->dst_y, geometry->width, geometry->height};
}

std::vector<XClient::Area> XClient::monitors() const {
  std::vector<Area> result;
  // The last argument asks for active monitors only.
  auto answer = xcbReply(xcb_randr_get_monitors_reply(connection_, xcb_randr_get_monitors(connection_, root_, 1), nullptr));
  if (!answer) return result;
  for (auto it = xcb_randr_get_monitors_monitors_iterator(answer.get()); it.rem; xcb_randr_monitor_info_next(&it)) {
    result.push_back(Area{it.data->x, it.data->y, it.data->width, it.data->height});
  }
  return result;
}

xcb_window_t XClient::topLevel(xcb_window_t window) const {
  for (;;) {
    // Climbs one parent per query. For a client inside a frame that is a child of the root, the
    // first pass moves to the frame, and the second returns it. A failed query returns the window
    // reached so far.
    auto tree = xcbReply(xcb_query_tree_reply(connection_, xcb_query_tree(connection_, window), nullptr));
    if (!tree || tree->parent == root_ || tree->parent == XCB_WINDOW_NONE) return window;
    window = tree->parent;
  }
}

std::vector<xcb_window_t> XClient::stacking() const {
  // The X server lists children in stacking order, bottom first, so the last one is on top.
  auto tree = xcbReply(xcb_query_tree_reply(connection_, xcb_query_tree(connection_, root_), nullptr));
  if (!tree) return {};
  const auto* children = xcb_query_tree_children(tree.get());
  return {children, children + xcb_query_tree_children_length(tree.get())};
}

bool XClient::isViewable(xcb_window_t window) const {
  auto attributes =
      xcbReply(xcb_get_window_attributes_reply(connection_, xcb_get_window_attributes(connection_, window), nullptr));
  return attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
}

xcb_window_t XClient::topmostManaged() const {
  const auto windows = stacking();
  // Walks from the top down. Override-redirect windows are skipped because the window manager does
  // not stack them, and unmapped ones because they are not viewable.
  for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
    auto attributes =
        xcbReply(xcb_get_window_attributes_reply(connection_, xcb_get_window_attributes(connection_, *it), nullptr));
    if (attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE && !attributes->override_redirect) return *it;
  }
  return XCB_WINDOW_NONE;
}

std::vector<xcb_window_t> XClient::viewableWindowsOf(pid_t process) const {
  std::vector<xcb_window_t> windows;
  for (const auto window : clientList()) {
    // Matches _NET_WM_PID as each client set it, compared as an unsigned 32-bit value; windows
    // without the property are left out.
    if (cardinalProperty(window, "_NET_WM_PID", XCB_ATOM_CARDINAL) == static_cast<std::uint32_t>(process) &&
        isViewable(window)) {
      windows.push_back(window);
    }
  }
  return windows;
}

xcb_window_t XClient::newWindow(int x, int y, int width, int height) {
  const xcb_window_t window = xcb_generate_id(connection_);
  // Uses the first screen, the same one that root_ came from; the int arguments are narrowed to
  // the protocol's 16-bit fields.
  const auto* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
  const std::uint32_t values[] = {screen->white_pixel};
  xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window, root_, static_cast<std::int16_t>(x),
                    static_cast<std::int16_t>(y), static_cast<std::uint16_t>(width), static_cast<std::uint16_t>(height),
                    0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_BACK_PIXEL, values);
  return window;
}

xcb_window_t XClient::createWindow(int x, int y, int width, int height, bool keepAbove) {
  const xcb_window_t window = newWindow(x, y, width, height);
  if (keepAbove) {
    const xcb_atom_t above = atom("_NET_WM_STATE_ABOVE");
    // The state is written before mapping, when EWMH lets a client set its initial _NET_WM_STATE
    // directly instead of sending a message.
    xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window, atom("_NET_WM_STATE"), XCB_ATOM_ATOM, 32, 1,
                        &above);
  }
  xcb_map_window(connection_, window);
  xcb_flush(connection_);
  return window;
}

xcb_window_t XClient::createOwnWindow(int x, int y, int width, int height) {
  const xcb_window_t window = newWindow(x, y, width, height);
  const std::uint32_t pid = static_cast<std::uint32_t>(::getpid());
  // _NET_WM_PID together with WM_CLIENT_MACHINE lets pid-based lookups such as viewableWindowsOf
  // count this window as this process's own.
  xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window, atom("_NET_WM_PID"), XCB_ATOM_CARDINAL, 32, 1, &pid);
  char host[HOST_NAME_MAX + 1] = {};
  ::gethostname(host, sizeof host - 1);
  xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_CLIENT_MACHINE, XCB_ATOM_STRING, 8,
                      static_cast<std::uint32_t>(std::strlen(host)), host);
  // WM_NORMAL_HINTS with USPosition and USSize: the window manager keeps it where it asks to be.
  std::uint32_t hints[18] = {};
  // Flags USPosition (1) and USSize (2). Words 1 to 4 hold x, y, width and height, and the other
  // 13 of the 18 words stay zero.
  hints[0] = 1 | 2;
  hints[1] = static_cast<std::uint32_t>(x);
  hints[2] = static_cast<std::uint32_t>(y);
  hints[3] = static_cast<std::uint32_t>(width);
  hints[4] = static_cast<std::uint32_t>(height);
  xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, 32,
                      18, hints);
  xcb_map_window(connection_, window);
  xcb_flush(connection_);
  return window;
}

void XClient::requestActivation(xcb_window_t window) {
  xcb_client_message_event_t event{};
  event.response_type = XCB_CLIENT_MESSAGE;
  event.format = 32;
  event.window = window;
  event.type = atom("_NET_ACTIVE_WINDOW");
  event.data.data32[0] = 2;  // a pager or taskbar: the user's own request
  // No timestamp is given: XCB_CURRENT_TIME.
  event.data.data32[1] = XCB_CURRENT_TIME;
  // Sent to the root with the substructure masks, which reach the window manager's redirect
  // selection.
  xcb_send_event(connection_, 0, root_, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                 reinterpret_cast<const char*>(&event));
  xcb_flush(connection_);
}

void XClient::setActiveWindowProperty(xcb_window_t window) {
  xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, root_, atom("_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW, 32, 1,
                      &window);
  xcb_flush(connection_);
}

void XClient::touchRootProperty() {
  // The static counter is shared by every XClient, so calls write 1, 2, 3 and so on in turn, and
  // each mark differs from the last.
  static std::uint32_t counter = 0;
  ++counter;
  xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, root_, atom("_NIVORA_TEST_MARK"), XCB_ATOM_CARDINAL, 32, 1,
                      &counter);
  xcb_flush(connection_);
}

void XClient::warpPointer(int x, int y) {
  // With no source window and a zero-sized source area, the pointer moves to (x, y) on the root
  // unconditionally; sync makes the move done on return.
  xcb_warp_pointer(connection_, XCB_WINDOW_NONE, root_, 0, 0, 0, 0, static_cast<std::int16_t>(x),
                   static_cast<std::int16_t>(y));
  sync();
}

bool XClient::syncWithWindowManager() {
  // The probe is created once, 1 by 1 at the origin, and is not mapped here; the same window is
  // reused by later calls.
  if (extentsProbe_ == XCB_WINDOW_NONE) {
    extentsProbe_ = xcb_generate_id(connection_);
    xcb_create_window(connection_, XCB_COPY_FROM_PARENT, extentsProbe_, root_, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
  }
  const xcb_atom_t extents = atom("_NET_FRAME_EXTENTS");
  // The old value is deleted first, so a 16-byte value seen later can only answer this request,
  // not an earlier one.
  xcb_delete_property(connection_, extentsProbe_, extents);
  xcb_client_message_event_t event{};
  event.response_type = XCB_CLIENT_MESSAGE;
  event.format = 32;
  event.window = extentsProbe_;
  event.type = atom("_NET_REQUEST_FRAME_EXTENTS");
  xcb_send_event(connection_, 0, root_, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                 reinterpret_cast<const char*>(&event));
  xcb_flush(connection_);
  // Polls every millisecond for up to 20 seconds. It returns true once all four cardinals are
  // present (left, right, top, bottom: 16 bytes), and false after the deadline.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < deadline) {
    auto answer = xcbReply(xcb_get_property_reply(
        connection_, xcb_get_property(connection_, 0, extentsProbe_, extents, XCB_ATOM_CARDINAL, 0, 4), nullptr));
    if (answer && xcb_get_property_value_length(answer.get()) == 16) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

std::uint8_t XClient::grabKeyboard() {
  auto answer = xcbReply(xcb_grab_keyboard_reply(
      connection_,
      xcb_grab_keyboard(connection_, 0, root_, XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC), nullptr));
  // 0xff when no reply came, outside the grab status codes, where 0 means success.
  return answer ? answer->status : std::uint8_t{0xff};
}

void XClient::ungrabKeyboard() {
  // Ungrabbing has no reply, so the request is only flushed.
  xcb_ungrab_keyboard(connection_, XCB_CURRENT_TIME);
  xcb_flush(connection_);
}

xcb_keycode_t XClient::keycode(std::uint32_t keysym) const {
  const auto* setup = xcb_get_setup(connection_);
  // Asks for the whole keycode range; for codes 8 to 255 that is 248 codes.
  const int count = setup->max_keycode - setup->min_keycode + 1;
  auto mapping = xcbReply(xcb_get_keyboard_mapping_reply(
      connection_, xcb_get_keyboard_mapping(connection_, setup->min_keycode, static_cast<std::uint8_t>(count)),
      nullptr));
  if (!mapping) return 0;
  const auto* symbols = xcb_get_keyboard_mapping_keysyms(mapping.get());
  const int perCode = mapping->keysyms_per_keycode;
  // Scans each code's levels in order, so the lowest keycode holding the keysym at any level wins;
  // 0 when none does.
  for (int code = 0; code < count; ++code) {
    for (int level = 0; level < perCode; ++level) {
      if (symbols[code * perCode + level] == keysym) return static_cast<xcb_keycode_t>(setup->min_keycode + code);
    }
  }
  return 0;
}

void XClient::sendKeys(std::uint8_t type, std::initializer_list<std::uint32_t> keysyms) {
  for (const auto keysym : keysyms) {
    xcb_test_fake_input(connection_, type, keycode(keysym), XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
  }
  // One round trip after all the events, so the server has taken them all before the call returns.
  sync();
}

void XClient::typeKeys(std::initializer_list<std::uint32_t> keysyms) {
  std::vector<xcb_keycode_t> codes;
  // All codes are looked up before any event is sent.
  for (const auto keysym : keysyms) codes.push_back(keycode(keysym));
  for (const auto code : codes) {
    xcb_test_fake_input(connection_, XCB_KEY_PRESS, code, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
  }
  // Releasing in reverse makes {Alt_L, Tab} send Alt down, Tab down, Tab up, Alt up, with the
  // modifier held across the key.
  for (auto code = codes.rbegin(); code != codes.rend(); ++code) {
    xcb_test_fake_input(connection_, XCB_KEY_RELEASE, *code, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
  }
  sync();
}

}  // namespace nivora::testing
