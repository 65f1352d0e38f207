/*
 * Wraps one XCB connection and its EWMH atoms to read and steer the windows of one screen. open
 * connects, finds the screen, loads the EWMH atoms, interns WM_STATE and WM_CHANGE_STATE, checks
 * for the X-Resource extension and records the host name, and the other methods rely on that
 * state. Queries send all their requests before reading any reply, so round trips overlap, and
 * each reply or list is wiped or freed once read. Processes come from _NET_WM_PID for local
 * windows, with the X-Resource extension answering the rest; the request methods send client
 * messages for the window manager to act on.
 */
#include "platform/linux/x11_connection.h"
#include "platform/linux/xcb_reply.h"

#include <unistd.h>
#include <xcb/res.h>
#include <xcb/xcb_icccm.h>

#include <algorithm>
#include <climits>
#include <cstdlib>

namespace nivora {

std::expected<std::unique_ptr<X11Connection>, std::string> X11Connection::open(
    const std::optional<std::string>& display) {
  // Held in a unique_ptr so every error return runs the destructor, which disconnects; ewmhReady_
  // stays false until the atoms are loaded, so an unfilled ewmh_ is never wiped.
  std::unique_ptr<X11Connection> connection(new X11Connection());
  // A null display lets XCB use DISPLAY; screenNumber_ receives the screen the display name
  // selects.
  connection->connection_ = xcb_connect(display ? display->c_str() : nullptr, &connection->screenNumber_);
  if (!connection->connection_ || xcb_connection_has_error(connection->connection_)) {
    // The message names the display given, else DISPLAY, else an empty name.
    const std::string name = display ? *display : (std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "");
    return std::unexpected("Cannot connect to the X display \"" + name + "\".");
  }
  auto iterator = xcb_setup_roots_iterator(xcb_get_setup(connection->connection_));
  // Example: asking for screen 2 on a display with one screen steps once, rem reaches 0 and open
  // fails.
  for (int i = 0; i < connection->screenNumber_ && iterator.rem; ++i) xcb_screen_next(&iterator);
  if (!iterator.rem) return std::unexpected("The X display has no screen " + std::to_string(connection->screenNumber_) + ".");
  connection->screen_ = iterator.data;

  xcb_intern_atom_cookie_t* cookies = xcb_ewmh_init_atoms(connection->connection_, &connection->ewmh_);
  // The replies call waits for every atom request; failing here leaves ewmhReady_ false.
  if (!cookies || !xcb_ewmh_init_atoms_replies(&connection->ewmh_, cookies, nullptr)) {
    return std::unexpected(std::string("The X display does not answer the window-manager atoms."));
  }
  connection->ewmhReady_ = true;
  connection->wmState_ = connection->atom("WM_STATE");
  connection->wmChangeState_ = connection->atom("WM_CHANGE_STATE");
  // A request of an extension the server lacks would close the connection.
  const auto* resource = xcb_get_extension_data(connection->connection_, &xcb_res_id);
  // Without the extension, processesOf never queries the server.
  connection->hasResourceExtension_ = resource && resource->present;

  char host[HOST_NAME_MAX + 1] = {};
  // The buffer is zeroed and one byte less is passed, so the name stays terminated even when cut
  // short; on failure hostName_ stays empty.
  if (::gethostname(host, sizeof host - 1) == 0) connection->hostName_ = host;
  return connection;
}

X11Connection::~X11Connection() {
  if (ewmhReady_) xcb_ewmh_connection_wipe(&ewmh_);
  if (connection_) xcb_disconnect(connection_);
}

xcb_atom_t X11Connection::atom(const std::string& name) {
  // only_if_exists is 0, so a missing atom is created; a failed reply gives XCB_ATOM_NONE.
  auto answer = xcbReply(xcb_intern_atom_reply(
      connection_, xcb_intern_atom(connection_, 0, static_cast<std::uint16_t>(name.size()), name.c_str()), nullptr));
  return answer ? answer->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}

xcb_window_t X11Connection::activeWindow() {
  xcb_window_t window = XCB_WINDOW_NONE;
  // XCB_WINDOW_NONE when the window manager publishes no active window.
  if (!xcb_ewmh_get_active_window_reply(&ewmh_, xcb_ewmh_get_active_window(&ewmh_, screenNumber_), &window, nullptr)) {
    return XCB_WINDOW_NONE;
  }
  return window;
}

std::vector<xcb_window_t> X11Connection::clientList() {
  xcb_ewmh_get_windows_reply_t list{};
  // An empty list when the property is missing.
  if (!xcb_ewmh_get_client_list_reply(&ewmh_, xcb_ewmh_get_client_list(&ewmh_, screenNumber_), &list, nullptr)) {
    return {};
  }
  std::vector<xcb_window_t> windows(list.windows, list.windows + list.windows_len);
  xcb_ewmh_get_windows_reply_wipe(&list);
  return windows;
}

std::vector<xcb_window_t> X11Connection::clientListStacking() {
  xcb_ewmh_get_windows_reply_t list{};
  // _NET_CLIENT_LIST_STACKING lists the windows from bottom to top.
  if (!xcb_ewmh_get_client_list_stacking_reply(&ewmh_, xcb_ewmh_get_client_list_stacking(&ewmh_, screenNumber_),
                                               &list, nullptr)) {
    return {};
  }
  std::vector<xcb_window_t> windows(list.windows, list.windows + list.windows_len);
  xcb_ewmh_get_windows_reply_wipe(&list);
  return windows;
}

std::optional<ProcessIdentifier> X11Connection::processOf(xcb_window_t window) {
  if (window == XCB_WINDOW_NONE) return std::nullopt;
  // A single window gives a single entry, so front always exists.
  return processesOf({window}).front();
}

std::vector<std::optional<ProcessIdentifier>> X11Connection::processesOf(const std::vector<xcb_window_t>& windows) {
  // Every property request is sent before any reply is read.
  std::vector<xcb_get_property_cookie_t> pidCookies, machineCookies;
  for (const auto window : windows) {
    pidCookies.push_back(xcb_ewmh_get_wm_pid(&ewmh_, window));
    machineCookies.push_back(xcb_icccm_get_wm_client_machine(connection_, window));
  }
  std::vector<std::optional<ProcessIdentifier>> processes(windows.size());
  std::vector<std::size_t> askServer;
  for (std::size_t i = 0; i < windows.size(); ++i) {
    std::uint32_t pid = 0;
    // Zero and values above INT32_MAX count as no process number.
    const bool hasPid = xcb_ewmh_get_wm_pid_reply(&ewmh_, pidCookies[i], &pid, nullptr) && pid > 0 && pid <= INT32_MAX;
    // A process number means something only on the machine that made the window.
    bool local = true;
    xcb_icccm_get_text_property_reply_t machine{};
    if (xcb_icccm_get_wm_client_machine_reply(connection_, machineCookies[i], &machine, nullptr)) {
      const std::string name(machine.name, machine.name_len);
      // With no known host name any machine counts as local, and a window without
      // WM_CLIENT_MACHINE stays local too.
      local = hostName_.empty() || name == hostName_ || name == "localhost";
      xcb_icccm_get_text_property_reply_wipe(&machine);
    }
    // Example: window A with _NET_WM_PID 4321 made on this host takes 4321 directly; window B
    // without a pid, or made on another machine, goes to askServer.
    if (hasPid && local) {
      processes[i] = static_cast<ProcessIdentifier>(pid);
    } else {
      askServer.push_back(i);
    }
  }
  // The server knows the process of each local client.
  if (!hasResourceExtension_) askServer.clear();
  std::vector<xcb_res_query_client_ids_cookie_t> resCookies;
  for (const auto i : askServer) {
    // Asks for the local process number of the client that owns this window.
    xcb_res_client_id_spec_t query{windows[i], XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID};
    resCookies.push_back(xcb_res_query_client_ids(connection_, 1, &query));
  }
  for (std::size_t n = 0; n < askServer.size(); ++n) {
    auto answer = xcbReply(xcb_res_query_client_ids_reply(connection_, resCookies[n], nullptr));
    if (!answer) continue;
    for (auto ids = xcb_res_query_client_ids_ids_iterator(answer.get()); ids.rem; xcb_res_client_id_value_next(&ids)) {
      // Only values tagged with the pid mask and holding at least one 32-bit word are read.
      if ((ids.data->spec.mask & XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID) &&
          xcb_res_client_id_value_value_length(ids.data) >= 1) {
        const std::uint32_t pid = *xcb_res_client_id_value_value(ids.data);
        // A window the server does not answer for keeps std::nullopt.
        if (pid > 0 && pid <= INT32_MAX) processes[askServer[n]] = static_cast<ProcessIdentifier>(pid);
      }
    }
  }
  return processes;
}

X11Connection::WindowClass X11Connection::windowClass(xcb_window_t window) {
  WindowClass result;
  xcb_icccm_get_wm_class_reply_t value{};
  // An empty instance or class name is left unset, and both stay unset when the property is
  // missing.
  if (xcb_icccm_get_wm_class_reply(connection_, xcb_icccm_get_wm_class(connection_, window), &value, nullptr)) {
    if (value.instance_name && *value.instance_name) result.instance = value.instance_name;
    if (value.class_name && *value.class_name) result.className = value.class_name;
    xcb_icccm_get_wm_class_reply_wipe(&value);
  }
  return result;
}

std::optional<std::string> X11Connection::utf8Property(xcb_window_t window, xcb_atom_t property) {
  auto answer = xcbReply(xcb_get_property_reply(
      connection_, xcb_get_property(connection_, 0, window, property, ewmh_.UTF8_STRING, 0, 1024), nullptr));
  // A property of another type, such as a plain STRING, gives nothing.
  if (!answer || answer->type != ewmh_.UTF8_STRING || answer->format != 8) return std::nullopt;
  const auto length = xcb_get_property_value_length(answer.get());
  if (length <= 0) return std::nullopt;
  std::string value(static_cast<const char*>(xcb_get_property_value(answer.get())), static_cast<std::size_t>(length));
  // A list of strings: the first one.
  if (const auto end = value.find('\0'); end != std::string::npos) value.resize(end);
  if (value.empty()) return std::nullopt;
  return value;
}

bool X11Connection::isRegularWindow(xcb_window_t window) {
  const auto typeCookie = xcb_ewmh_get_wm_window_type(&ewmh_, window);
  const auto stateCookie = xcb_ewmh_get_wm_state(&ewmh_, window);
  bool regular = true;
  xcb_ewmh_get_atoms_reply_t types{};
  // A window without _NET_WM_WINDOW_TYPE stays regular.
  if (xcb_ewmh_get_wm_window_type_reply(&ewmh_, typeCookie, &types, nullptr)) {
    // The first type the window manager knows decides; the normal and dialog types are regular.
    regular = false;
    // Unknown types are skipped, and if no listed type appears, the window is not regular.
    // Example: UTILITY then NORMAL is not regular; an unknown type then DIALOG is.
    for (std::uint32_t i = 0; i < types.atoms_len; ++i) {
      const xcb_atom_t type = types.atoms[i];
      if (type == ewmh_._NET_WM_WINDOW_TYPE_NORMAL || type == ewmh_._NET_WM_WINDOW_TYPE_DIALOG) {
        regular = true;
        break;
      }
      if (type == ewmh_._NET_WM_WINDOW_TYPE_DESKTOP || type == ewmh_._NET_WM_WINDOW_TYPE_DOCK ||
          type == ewmh_._NET_WM_WINDOW_TYPE_TOOLBAR || type == ewmh_._NET_WM_WINDOW_TYPE_MENU ||
          type == ewmh_._NET_WM_WINDOW_TYPE_UTILITY || type == ewmh_._NET_WM_WINDOW_TYPE_SPLASH ||
          type == ewmh_._NET_WM_WINDOW_TYPE_DROPDOWN_MENU || type == ewmh_._NET_WM_WINDOW_TYPE_POPUP_MENU ||
          type == ewmh_._NET_WM_WINDOW_TYPE_TOOLTIP || type == ewmh_._NET_WM_WINDOW_TYPE_NOTIFICATION ||
          type == ewmh_._NET_WM_WINDOW_TYPE_COMBO || type == ewmh_._NET_WM_WINDOW_TYPE_DND) {
        break;
      }
    }
    xcb_ewmh_get_atoms_reply_wipe(&types);
  }
  // Skipping the taskbar makes any window not regular.
  if (wmStateHolds(stateCookie, ewmh_._NET_WM_STATE_SKIP_TASKBAR)) regular = false;
  return regular;
}

bool X11Connection::isIconic(xcb_window_t window) {
  const auto wmStateCookie = xcb_get_property(connection_, 0, window, wmState_, wmState_, 0, 2);
  const auto stateCookie = xcb_ewmh_get_wm_state(&ewmh_, window);
  bool iconic = false;
  if (auto answer = xcbReply(xcb_get_property_reply(connection_, wmStateCookie, nullptr))) {
    // The first 32-bit word holds the ICCCM state; the length is in bytes, so 4 is one word.
    if (answer->format == 32 && xcb_get_property_value_length(answer.get()) >= 4) {
      iconic = *static_cast<const std::uint32_t*>(xcb_get_property_value(answer.get())) == XCB_ICCCM_WM_STATE_ICONIC;
    }
  }
  // Either the ICCCM Iconic state or the EWMH hidden state makes the window iconic.
  if (wmStateHolds(stateCookie, ewmh_._NET_WM_STATE_HIDDEN)) iconic = true;
  return iconic;
}

bool X11Connection::wmStateHolds(xcb_get_property_cookie_t cookie, xcb_atom_t state) {
  xcb_ewmh_get_atoms_reply_t states{};
  // Consumes the cookie; false when the window has no _NET_WM_STATE.
  if (!xcb_ewmh_get_wm_state_reply(&ewmh_, cookie, &states, nullptr)) return false;
  const bool holds = std::find(states.atoms, states.atoms + states.atoms_len, state) != states.atoms + states.atoms_len;
  xcb_ewmh_get_atoms_reply_wipe(&states);
  return holds;
}

std::optional<Rect> X11Connection::frameOf(xcb_window_t window) {
  auto geometry = xcbReply(xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, window), nullptr));
  if (!geometry) return std::nullopt;
  // The window's own origin translated into root coordinates; the size is the window's own,
  // without its border or any frame the window manager adds.
  auto origin = xcbReply(xcb_translate_coordinates_reply(
      connection_, xcb_translate_coordinates(connection_, window, root(), 0, 0), nullptr));
  if (!origin) return std::nullopt;
  return Rect{static_cast<double>(origin->dst_x), static_cast<double>(origin->dst_y),
              static_cast<double>(geometry->width), static_cast<double>(geometry->height)};
}

void X11Connection::requestIconify(xcb_window_t window) {
  xcb_client_message_event_t event{};
  event.response_type = XCB_CLIENT_MESSAGE;
  event.format = 32;
  event.window = window;
  event.type = wmChangeState_;
  event.data.data32[0] = XCB_ICCCM_WM_STATE_ICONIC;
  // Sent to the root with the substructure masks, so the window manager listening there receives
  // it rather than the window.
  xcb_send_event(connection_, 0, root(),
                 XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                 reinterpret_cast<const char*>(&event));
}

void X11Connection::requestActivation(xcb_window_t window) {
  // A request through _NET_ACTIVE_WINDOW with no source indication and the current time; the
  // window manager decides whether to honour it.
  xcb_ewmh_request_change_active_window(&ewmh_, screenNumber_, window, XCB_EWMH_CLIENT_SOURCE_TYPE_OTHER,
                                        XCB_CURRENT_TIME, XCB_WINDOW_NONE);
}

}  // namespace nivora
