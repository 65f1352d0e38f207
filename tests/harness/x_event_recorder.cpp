/*
 * Records window-manager traffic on the root window, using a second X connection and a background
 * thread. The constructor interns three atoms, creates an unmapped marker window and subscribes to
 * the root's property and substructure events. It then starts run(), which waits on the
 * connection, turns matching events into Events and appends them under mutex_. sync() and the
 * destructor both write a property on the marker window; the PropertyNotify for it comes back
 * through the same event stream. That is how sync() knows the recording has caught up, and how the
 * destructor wakes the blocked thread so it can stop. Readers copy events_ under the same lock.
 */
#include "tests/harness/x_event_recorder.h"
#include "platform/linux/xcb_reply.h"

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace nivora::testing {

namespace {

// Asks with only_if_exists 0, so the server creates the atom if no client has done so yet; a
// failed reply gives XCB_ATOM_NONE.
xcb_atom_t intern(xcb_connection_t* connection, const char* name) {
  auto answer = xcbReply(xcb_intern_atom_reply(
      connection, xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr));
  return answer ? answer->atom : xcb_atom_t{XCB_ATOM_NONE};
}

// The ICCCM IconicState value, which WM_CHANGE_STATE carries in its first data word when a client
// asks to be iconified.
constexpr std::uint32_t iconicState = 3;

}  // namespace

XEventRecorder::XEventRecorder(const std::string& display) {
  connection_ = xcb_connect(display.empty() ? nullptr : display.c_str(), nullptr);
  // On a failed connection no window, mask or thread is set up: thread_ stays unjoinable, so the
  // destructor only disconnects, and isConnected() reports false.
  if (xcb_connection_has_error(connection_)) return;
  // Only the first screen's root is watched.
  root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
  activeWindow_ = intern(connection_, "_NET_ACTIVE_WINDOW");
  changeState_ = intern(connection_, "WM_CHANGE_STATE");
  syncAtom_ = intern(connection_, "_NIVORA_RECORDER_SYNC");

  // A window of the recorder's own: its property changes mark points in the event stream.
  marker_ = xcb_generate_id(connection_);
  const std::uint32_t markerMask = XCB_EVENT_MASK_PROPERTY_CHANGE;
  // Input-only, 1x1 at -1,-1, border 0 and never mapped, so it shows nothing; its event mask sends
  // its own property changes to this connection.
  xcb_create_window(connection_, XCB_COPY_FROM_PARENT, marker_, root_, -1, -1, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                    XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &markerMask);
  // Another client (the window manager) holds SubstructureRedirect; SubstructureNotify is shared.
  const std::uint32_t rootMask = XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
  xcb_change_window_attributes(connection_, root_, XCB_CW_EVENT_MASK, &rootMask);
  // A round trip: once its reply arrives, the server has applied the window creation and both
  // event masks, so events caused after construction are delivered.
  std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
  // Started last, after every field that run() reads has been set.
  thread_ = std::thread([this] { run(); });
}

XEventRecorder::~XEventRecorder() {
  if (thread_.joinable()) {
    {
      std::lock_guard lock(mutex_);
      // Set under the lock before the wake-up is sent, so run() sees it when the marker's notify
      // arrives.
      stopping_ = true;
    }
    const std::uint32_t value = 0;
    // Any change of this property wakes xcb_wait_for_event in run(), which then returns because
    // stopping_ is set.
    xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, marker_, syncAtom_, XCB_ATOM_CARDINAL, 32, 1, &value);
    xcb_flush(connection_);
    thread_.join();
  }
  if (connection_) xcb_disconnect(connection_);
}

bool XEventRecorder::isConnected() const { return connection_ && !xcb_connection_has_error(connection_); }

void XEventRecorder::sync() {
  std::unique_lock lock(mutex_);
  // Numbers start at 1. The lock is held from the send until wait_for releases it, so run() cannot
  // update syncsSeen_ in between.
  const std::uint32_t number = ++syncsSent_;
  xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, marker_, syncAtom_, XCB_ATOM_CARDINAL, 32, 1, &number);
  xcb_flush(connection_);
  // The deadline only bounds a broken connection.
  synced_.wait_for(lock, std::chrono::seconds(20), [&] { return syncsSeen_ >= number; });
}

std::vector<XEventRecorder::Event> XEventRecorder::events() const {
  std::lock_guard lock(mutex_);
  return events_;
}

std::vector<XEventRecorder::Event> XEventRecorder::events(Kind kind, std::size_t since, std::size_t until) const {
  std::lock_guard lock(mutex_);
  std::vector<Event> selected;
  // The end is clamped to events_.size(); a since at or past it gives an empty result.
  for (std::size_t index = since; index < std::min(until, events_.size()); ++index) {
    if (events_[index].kind == kind) selected.push_back(events_[index]);
  }
  return selected;
}

std::size_t XEventRecorder::count() const {
  std::lock_guard lock(mutex_);
  return events_.size();
}

void XEventRecorder::run() {
  // xcb_wait_for_event returns null once the connection fails, which also ends the thread.
  while (xcb_generic_event_t* raw = xcb_wait_for_event(connection_)) {
    // Each event is owned by this loop and freed with std::free at the end of the iteration.
    std::unique_ptr<xcb_generic_event_t, decltype(&std::free)> event(raw, &std::free);
    // Taken before any lock, so the time is that of arrival.
    const auto at = std::chrono::steady_clock::now();
    std::optional<Event> recorded;
    // Clearing the top bit, which marks events sent with SendEvent, lets client messages that
    // other clients send to the root match their type.
    switch (raw->response_type & ~0x80) {
      case XCB_PROPERTY_NOTIFY: {
        const auto* property = reinterpret_cast<const xcb_property_notify_event_t*>(raw);
        if (property->window == marker_ && property->atom == syncAtom_) {
          std::lock_guard lock(mutex_);
          if (stopping_) return;
          // Takes the count sent so far instead of reading the property value, so one notify
          // releases every sync() waiting at that moment.
          syncsSeen_ = syncsSent_;
          synced_.notify_all();
        } else if (property->window == root_ && property->atom == activeWindow_) {
          // Reads one 32-bit unit of type WINDOW. If the property is gone, of another type or
          // empty, the length check fails and XCB_WINDOW_NONE is recorded.
          auto value = xcbReply(xcb_get_property_reply(
              connection_, xcb_get_property(connection_, 0, root_, activeWindow_, XCB_ATOM_WINDOW, 0, 1), nullptr));
          xcb_window_t window = XCB_WINDOW_NONE;
          if (value && xcb_get_property_value_length(value.get()) >= 4) {
            window = *static_cast<const xcb_window_t*>(xcb_get_property_value(value.get()));
          }
          recorded = Event{Kind::activeWindowChanged, window, at};
        }
        break;
      }
      case XCB_CLIENT_MESSAGE: {
        const auto* message = reinterpret_cast<const xcb_client_message_event_t*>(raw);
        if (message->type == activeWindow_) {
          recorded = Event{Kind::activationRequest, message->window, at};
        } else if (message->type == changeState_ && message->data.data32[0] == iconicState) {
          recorded = Event{Kind::iconifyRequest, message->window, at};
        }
        break;
      }
      case XCB_MAP_NOTIFY: {
        const auto* map = reinterpret_cast<const xcb_map_notify_event_t*>(raw);
        // Keeps only notifications delivered for the root's children, the top-level windows.
        if (map->event == root_) recorded = Event{Kind::mapped, map->window, at};
        break;
      }
      case XCB_UNMAP_NOTIFY: {
        const auto* unmap = reinterpret_cast<const xcb_unmap_notify_event_t*>(raw);
        if (unmap->event == root_) recorded = Event{Kind::unmapped, unmap->window, at};
        break;
      }
      default:
        break;
    }
    // Appended under the lock, in arrival order.
    if (recorded) {
      std::lock_guard lock(mutex_);
      events_.push_back(*recorded);
    }
  }
}

}  // namespace nivora::testing
