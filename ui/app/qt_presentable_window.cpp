/*
 * Lets the main-window presenter drive a QWindow: showing, raising and activating it, clearing its
 * minimized state, and, on X11, moving it to the current virtual desktop. The window is held
 * through a QPointer, so each method does nothing once the window is gone. The desktop move reads
 * the root's _NET_CURRENT_DESKTOP and the window's _NET_WM_DESKTOP with blocking XCB round trips,
 * then sends a _NET_WM_DESKTOP client message to the root window for the window manager to act on.
 */
#include "ui/app/qt_presentable_window.h"

#include <xcb/xcb.h>

#include <QGuiApplication>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <memory>

namespace nivora::ui {

namespace {

// Per its name, the desktop value of a window that shows on all desktops; such a window is left
// where it is.
constexpr std::uint32_t allDesktops = 0xFFFFFFFF;

// Interns an atom by name in one blocking round trip (only_if_exists is 0, so the server creates
// it if missing). The reply is malloc'd by XCB, hence std::free. The result is XCB_ATOM_NONE when
// there is no reply.
xcb_atom_t atom(xcb_connection_t* connection, const char* name) {
  const auto cookie = xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name);
  std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(xcb_intern_atom_reply(connection, cookie, nullptr),
                                                                       &std::free);
  return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

// Reads the first 32-bit CARDINAL of a property (length 1 is one 32-bit unit). It returns nullopt
// when there is no reply, or when fewer than 4 bytes come back because the property is missing or
// has another type.
std::optional<std::uint32_t> cardinal(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property) {
  const auto cookie = xcb_get_property(connection, 0, window, property, XCB_ATOM_CARDINAL, 0, 1);
  std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(xcb_get_property_reply(connection, cookie, nullptr),
                                                                        &std::free);
  if (!reply || xcb_get_property_value_length(reply.get()) < 4) return std::nullopt;
  return *static_cast<std::uint32_t*>(xcb_get_property_value(reply.get()));
}

}  // namespace

QtPresentableWindow::QtPresentableWindow(QWindow* window) : window_(window) {}

bool QtPresentableWindow::isMinimized() const { return window_ && (window_->windowStates() & Qt::WindowMinimized); }

void QtPresentableWindow::deminiaturize() {
  if (!window_) return;
  // Only the minimized flag is cleared, so a maximized or full-screen state survives.
  window_->setWindowStates(window_->windowStates() & ~Qt::WindowMinimized);
  window_->show();
}

void QtPresentableWindow::moveToActiveDesktop() {
  if (!window_) return;
  // This interface is null when the application is not on X11 (for example under Wayland), and
  // then the method does nothing.
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  if (!x11 || !x11->connection()) return;
  xcb_connection_t* connection = x11->connection();
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
  const xcb_atom_t desktopAtom = atom(connection, "_NET_WM_DESKTOP");
  const auto current = cardinal(connection, root, atom(connection, "_NET_CURRENT_DESKTOP"));
  const auto own = cardinal(connection, static_cast<xcb_window_t>(window_->winId()), desktopAtom);
  // For example, own 2 and current 0 sends a request for desktop 0; if either property is
  // unreadable, nothing is sent.
  if (!current || !own || *own == allDesktops || *own == *current) return;
  xcb_client_message_event_t message{};
  message.response_type = XCB_CLIENT_MESSAGE;
  message.format = 32;
  message.window = static_cast<xcb_window_t>(window_->winId());
  message.type = desktopAtom;
  message.data.data32[0] = *current;
  message.data.data32[1] = 1;  // a normal application asks
  // The message goes to the root with the substructure masks because that is where the window
  // manager listens. The flush is needed because XCB only buffers requests.
  xcb_send_event(connection, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                 reinterpret_cast<const char*>(&message));
  xcb_flush(connection);
}

void QtPresentableWindow::makeKeyAndOrderFront() {
  if (!window_) return;
  window_->show();
  window_->raise();
  window_->requestActivate();
}

void QtPresentableWindow::orderFrontRegardless() {
  // Raises without requestActivate, so keyboard focus is not asked for.
  if (window_) window_->raise();
}

}  // namespace nivora::ui
