#include "ui/protection/x11_panel_guard.h"
#include "platform/linux/xcb_reply.h"

#include <xcb/xcb.h>

#include <QGuiApplication>
#include <QRect>
#include <memory>
#include <vector>

namespace nivora::ui {

namespace {

xcb_connection_t* xcb(void* connection) { return static_cast<xcb_connection_t*>(connection); }

}  // namespace

X11PanelGuard::X11PanelGuard(QWindow* panel) : panel_(panel) {
  if (auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr) {
    connection_ = x11->connection();
  }
  grabRetry_.setInterval(grabRetryMilliseconds);
  connect(&grabRetry_, &QTimer::timeout, this, &X11PanelGuard::tryGrab);
  stackingCheck_.setSingleShot(true);
  stackingCheck_.setInterval(0);
  connect(&stackingCheck_, &QTimer::timeout, this, &X11PanelGuard::checkStacking);
}

X11PanelGuard::~X11PanelGuard() { stop(); }

void X11PanelGuard::start() {
  if (!connection_ || !panel_ || active_) return;
  active_ = true;
  const xcb_setup_t* setup = xcb_get_setup(xcb(connection_));
  root_ = xcb_setup_roots_iterator(setup).data->root;
  QCoreApplication::instance()->installNativeEventFilter(this);
  watchRoot(true);
  tryGrab();
  stackingCheck_.start();
}

void X11PanelGuard::stop() {
  if (!active_) return;
  active_ = false;
  grabRetry_.stop();
  stackingCheck_.stop();
  if (QCoreApplication::instance()) QCoreApplication::instance()->removeNativeEventFilter(this);
  watchRoot(false);
  releaseGrab();
}

void X11PanelGuard::tryGrab() {
  if (!active_ || grabbed_ || !panel_) return;
  auto* connection = xcb(connection_);
  const auto window = static_cast<xcb_window_t>(panel_->winId());
  // Every key goes to the panel (owner_events false): window-manager shortcuts cannot switch away.
  auto answer = xcbReply(xcb_grab_keyboard_reply(
      connection,
      xcb_grab_keyboard(connection, 0, window, XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC),
      nullptr));
  if (answer && answer->status == XCB_GRAB_STATUS_SUCCESS) {
    grabbed_ = true;
    grabRetry_.stop();
    Q_EMIT keyboardGrabbedChanged(true);
    return;
  }
  // Another client holds a grab (or the panel is not viewable yet): try again shortly.
  if (!grabRetry_.isActive()) grabRetry_.start();
}

void X11PanelGuard::releaseGrab() {
  if (!grabbed_) return;
  grabbed_ = false;
  xcb_ungrab_keyboard(xcb(connection_), XCB_CURRENT_TIME);
  xcb_flush(xcb(connection_));
  Q_EMIT keyboardGrabbedChanged(false);
}

void X11PanelGuard::watchRoot(bool watch) {
  auto* connection = xcb(connection_);
  if (watch == watchingRoot_) return;
  if (watch) {
    // Other parts of the program select events on the root window too: add to their mask.
    auto attributes = xcbReply(xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, root_), nullptr));
    previousRootMask_ = attributes ? attributes->your_event_mask : 0;
    const std::uint32_t mask = previousRootMask_ | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(connection, root_, XCB_CW_EVENT_MASK, &mask);
  } else {
    xcb_change_window_attributes(connection, root_, XCB_CW_EVENT_MASK, &previousRootMask_);
  }
  xcb_flush(connection);
  watchingRoot_ = watch;
}

bool X11PanelGuard::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
  if (!active_ || eventType != "xcb_generic_event_t" || !panel_) return false;
  const auto* event = static_cast<const xcb_generic_event_t*>(message);
  switch (event->response_type & ~0x80) {
    case XCB_CONFIGURE_NOTIFY:
    case XCB_MAP_NOTIFY:
    case XCB_CIRCULATE_NOTIFY:
    case XCB_REPARENT_NOTIFY:
      stackingCheck_.start();
      break;
    case XCB_UNMAP_NOTIFY: {
      // A grab ends when its window stops being viewable; take it again once the panel is back.
      const auto* unmap = reinterpret_cast<const xcb_unmap_notify_event_t*>(event);
      if (unmap->window == static_cast<xcb_window_t>(panel_->winId()) && grabbed_) {
        grabbed_ = false;
        Q_EMIT keyboardGrabbedChanged(false);
        if (!grabRetry_.isActive()) grabRetry_.start();
      }
      break;
    }
    default:
      break;
  }
  return false;
}

void X11PanelGuard::checkStacking() {
  if (!active_ || !panel_ || !panel_->isVisible()) return;
  auto* connection = xcb(connection_);
  // The panel's top-level window: itself, or the frame the window manager put it in.
  xcb_window_t topLevel = static_cast<xcb_window_t>(panel_->winId());
  for (;;) {
    auto tree = xcbReply(xcb_query_tree_reply(connection, xcb_query_tree(connection, topLevel), nullptr));
    if (!tree) return;
    if (tree->parent == root_ || tree->parent == XCB_WINDOW_NONE) break;
    topLevel = tree->parent;
  }
  auto tree = xcbReply(xcb_query_tree_reply(connection, xcb_query_tree(connection, root_), nullptr));
  if (!tree) return;
  const xcb_window_t* children = xcb_query_tree_children(tree.get());
  const int count = xcb_query_tree_children_length(tree.get());
  int index = count;
  for (int i = 0; i < count; ++i) {
    if (children[i] == topLevel) index = i;
  }
  if (index >= count) return;

  // X reports device pixels; Qt's geometry is in device-independent pixels from the screen's corner.
  const double ratio = panel_->devicePixelRatio();
  const QRect logical = panel_->geometry();
  const QRect panelArea(logical.topLeft(), logical.size() * ratio);
  bool covered = false;
  // Children come bottom to top: look at those above the panel.
  for (int i = index + 1; i < count && !covered; ++i) {
    auto attributes =
        xcbReply(xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, children[i]), nullptr));
    // Override-redirect windows (menus, tooltips, notifications) are not the window manager's
    // to restack; only managed windows above the panel count.
    if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE || attributes->override_redirect) continue;
    auto geometry = xcbReply(xcb_get_geometry_reply(connection, xcb_get_geometry(connection, children[i]), nullptr));
    if (!geometry) continue;
    const QRect area(geometry->x, geometry->y, geometry->width + 2 * geometry->border_width,
                     geometry->height + 2 * geometry->border_width);
    covered = area.intersects(panelArea);
  }
  if (!covered) return;
  ++raiseCount_;
  panel_->raise();
  xcb_flush(connection);
  // A window that keeps raising itself is answered at a bounded rate.
  stackingCheck_.start(minimumRaiseIntervalMilliseconds);
}

}  // namespace nivora::ui
