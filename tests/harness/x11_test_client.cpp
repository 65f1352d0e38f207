// A small X client for the tests: it shows top-level windows with the properties it is told to
// set, prints "ready" and their ids, and then follows commands on its standard input: "destroy"
// destroys its windows but keeps the process running (and prints "destroyed" once the server has
// done it); "quit" (or the end of input) ends it.
//
//   --instance NAME --class NAME   WM_CLASS
//   --gtk-id ID                    _GTK_APPLICATION_ID
//   --type TYPE                    _NET_WM_WINDOW_TYPE_<TYPE> (normal, dialog, dock, utility...);
//                                  empty: no window type at all
//   --second-type TYPE             a second window, of that type
//   --windows COUNT                that many windows of the first type
//   --skip-taskbar                 _NET_WM_STATE_SKIP_TASKBAR
//   --no-pid                       no _NET_WM_PID and no WM_CLIENT_MACHINE
#include <unistd.h>
#include <xcb/xcb.h>

#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

namespace {

xcb_atom_t atom(xcb_connection_t* connection, const std::string& name) {
  auto* reply = xcb_intern_atom_reply(
      connection, xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(name.size()), name.c_str()), nullptr);
  const xcb_atom_t value = reply ? reply->atom : 0;
  std::free(reply);
  return value;
}

void setString(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property, xcb_atom_t type,
               const std::string& value) {
  xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, property, type, 8,
                      static_cast<std::uint32_t>(value.size()), value.data());
}

std::string upper(std::string text) {
  for (auto& character : text) character = static_cast<char>(std::toupper(static_cast<unsigned char>(character)));
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  std::string instance = "nivora-test-client", className = "NivoraTestClient", gtkId, type = "normal";
  std::optional<std::string> secondType;
  bool skipTaskbar = false, withPid = true;
  int count = 1;
  for (int i = 1; i < argc; ++i) {
    const std::string option = argv[i];
    const auto value = [&]() -> std::string { return i + 1 < argc ? argv[++i] : ""; };
    if (option == "--instance") instance = value();
    else if (option == "--class") className = value();
    else if (option == "--gtk-id") gtkId = value();
    else if (option == "--type") type = value();
    else if (option == "--second-type") secondType = value();
    else if (option == "--windows") count = std::atoi(value().c_str());
    else if (option == "--skip-taskbar") skipTaskbar = true;
    else if (option == "--no-pid") withPid = false;
    else {
      std::cerr << "unknown option " << option << '\n';
      return 2;
    }
  }

  xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
  if (xcb_connection_has_error(connection)) return 2;
  xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
  const xcb_atom_t utf8 = atom(connection, "UTF8_STRING");
  const xcb_atom_t windowType = atom(connection, "_NET_WM_WINDOW_TYPE");

  std::vector<std::string> types(static_cast<std::size_t>(count), type);
  if (secondType) types.push_back(*secondType);
  std::vector<xcb_window_t> windows;
  for (std::size_t n = 0; n < types.size(); ++n) {
    const xcb_window_t window = xcb_generate_id(connection);
    const std::uint32_t values[] = {screen->white_pixel};
    const auto offset = static_cast<std::int16_t>(40 + 30 * n);
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, screen->root, offset, offset, 300, 200, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_BACK_PIXEL, values);
    setString(connection, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, instance + '\0' + className + '\0');
    setString(connection, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, instance);
    if (!gtkId.empty()) setString(connection, window, atom(connection, "_GTK_APPLICATION_ID"), utf8, gtkId);
    if (withPid) {
      const std::uint32_t pid = static_cast<std::uint32_t>(::getpid());
      xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, atom(connection, "_NET_WM_PID"),
                          XCB_ATOM_CARDINAL, 32, 1, &pid);
      char host[HOST_NAME_MAX + 1] = {};
      ::gethostname(host, sizeof host - 1);
      setString(connection, window, XCB_ATOM_WM_CLIENT_MACHINE, XCB_ATOM_STRING, host);
    }
    if (!types[n].empty()) {
      const xcb_atom_t typeValue = atom(connection, "_NET_WM_WINDOW_TYPE_" + upper(types[n]));
      xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, windowType, XCB_ATOM_ATOM, 32, 1, &typeValue);
    }
    if (skipTaskbar) {
      const xcb_atom_t state = atom(connection, "_NET_WM_STATE_SKIP_TASKBAR");
      xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, atom(connection, "_NET_WM_STATE"),
                          XCB_ATOM_ATOM, 32, 1, &state);
    }
    xcb_map_window(connection, window);
    windows.push_back(window);
  }
  xcb_flush(connection);
  std::cout << "ready";
  for (const auto window : windows) std::cout << ' ' << window;
  std::cout << std::endl;

  std::string command;
  while (std::getline(std::cin, command)) {
    if (command == "destroy") {
      for (const auto window : windows) xcb_destroy_window(connection, window);
      windows.clear();
      // A round trip, so the server has done it before we say so.
      std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
      std::cout << "destroyed" << std::endl;
    } else if (command == "quit") {
      break;
    }
  }
  xcb_disconnect(connection);
  return 0;
}
