#pragma once

#include <xcb/xcb.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace nivora::testing {

// Watches the root window from a connection and a thread of its own and records, with the
// monotonic time of arrival, what clients ask of the window manager and what it does:
// activation requests (_NET_ACTIVE_WINDOW client messages), iconify requests (WM_CHANGE_STATE),
// changes of the active window, and top-level windows mapped and unmapped. Client messages sent
// to the root for the window manager reach every client that watches the root's substructure,
// so the program's requests are seen exactly as the window manager sees them.
class XEventRecorder {
 public:
  enum class Kind { activationRequest, iconifyRequest, activeWindowChanged, mapped, unmapped };
  struct Event {
    Kind kind;
    // The window asked about, the new active window (none: XCB_WINDOW_NONE), or the top-level
    // window mapped or unmapped.
    xcb_window_t window;
    std::chrono::steady_clock::time_point at;
  };

  // `display` empty: $DISPLAY.
  explicit XEventRecorder(const std::string& display = {});
  ~XEventRecorder();
  XEventRecorder(const XEventRecorder&) = delete;
  XEventRecorder& operator=(const XEventRecorder&) = delete;

  bool isConnected() const;
  // Returns once every event the server generated before the call has been recorded.
  void sync();

  std::vector<Event> events() const;
  // Events of one kind recorded from `since` up to `until` (indexes into events()).
  std::vector<Event> events(Kind kind, std::size_t since = 0, std::size_t until = SIZE_MAX) const;
  std::size_t count() const;

 private:
  void run();

  xcb_connection_t* connection_ = nullptr;
  xcb_window_t root_ = XCB_WINDOW_NONE;
  xcb_window_t marker_ = XCB_WINDOW_NONE;
  xcb_atom_t activeWindow_ = XCB_ATOM_NONE;
  xcb_atom_t changeState_ = XCB_ATOM_NONE;
  xcb_atom_t syncAtom_ = XCB_ATOM_NONE;
  mutable std::mutex mutex_;
  std::condition_variable synced_;
  std::vector<Event> events_;
  std::uint32_t syncsSent_ = 0;
  std::uint32_t syncsSeen_ = 0;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace nivora::testing
