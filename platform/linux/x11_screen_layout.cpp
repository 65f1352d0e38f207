/*
 * Opens its own X connection and learns the RandR version once, at connect; every later query asks
 * the server afresh. screens() chooses the source of screens from that version and falls back to
 * the root window's size. mainScreen() looks only at the program's own active window and picks the
 * screen that covers most of it. pointerLocation() reads the pointer relative to the root window.
 */
#include "platform/linux/x11_screen_layout.h"
#include "platform/linux/xcb_reply.h"

#include <xcb/randr.h>

#include <algorithm>
#include <cstdlib>

namespace nivora {

std::expected<std::unique_ptr<X11ScreenLayout>, std::string> X11ScreenLayout::connect(
    const std::optional<std::string>& display, ProcessIdentifier ownProcess) {
  auto connection = X11Connection::open(display);
  if (!connection) return std::unexpected(connection.error());
  xcb_connection_t* raw = (*connection)->raw();
  int minorVersion = -1;
  const auto* extension = xcb_get_extension_data(raw, &xcb_randr_id);
  if (extension && extension->present) {
    // The server answers with the highest version both know.
    auto version = xcbReply(xcb_randr_query_version_reply(raw, xcb_randr_query_version(raw, 1, 5), nullptr));
    // If there is no reply, or the major version is not 1, the value stays -1, so screens() uses
    // the root window's size.
    if (version && version->major_version == 1) minorVersion = static_cast<int>(version->minor_version);
  }
  // The constructor is private, so std::make_unique cannot reach it and the object is built with
  // new.
  return std::unique_ptr<X11ScreenLayout>(new X11ScreenLayout(std::move(*connection), ownProcess, minorVersion));
}

X11ScreenLayout::X11ScreenLayout(std::unique_ptr<X11Connection> connection, ProcessIdentifier ownProcess,
                                 int randrMinorVersion)
    : x_(std::move(connection)), ownProcess_(ownProcess), randrMinorVersion_(randrMinorVersion) {}

std::string X11ScreenLayout::atomName(xcb_atom_t atom) const {
  xcb_connection_t* raw = x_->raw();
  auto answer = xcbReply(xcb_get_atom_name_reply(raw, xcb_get_atom_name(raw, atom), nullptr));
  if (!answer) return {};
  // X atom names are counted rather than NUL-terminated, so the copy is bounded by the length in
  // the reply.
  return {xcb_get_atom_name_name(answer.get()), static_cast<std::size_t>(xcb_get_atom_name_name_length(answer.get()))};
}

std::vector<Screen> X11ScreenLayout::randrMonitors() const {
  std::vector<Screen> screens;
  xcb_connection_t* raw = x_->raw();
  // Active monitors only: a monitor whose outputs are all off is not a place the user works on.
  auto monitors = xcbReply(xcb_randr_get_monitors_reply(raw, xcb_randr_get_monitors(raw, x_->root(), 1), nullptr));
  // A failed request gives an empty list, which screens() then replaces with the whole root
  // window.
  if (!monitors) return screens;
  for (auto it = xcb_randr_get_monitors_monitors_iterator(monitors.get()); it.rem; xcb_randr_monitor_info_next(&it)) {
    const auto& monitor = *it.data;
    if (monitor.width == 0 || monitor.height == 0) continue;
    screens.push_back(Screen{atomName(monitor.name),
                             Rect{static_cast<double>(monitor.x), static_cast<double>(monitor.y),
                                  static_cast<double>(monitor.width), static_cast<double>(monitor.height)}});
  }
  return screens;
}

std::vector<Screen> X11ScreenLayout::randrCrtcs() const {
  std::vector<Screen> screens;
  xcb_connection_t* raw = x_->raw();
  // RandR 1.3 can answer from what the server knows; 1.2 probes the outputs.
  std::vector<xcb_randr_crtc_t> crtcs;
  xcb_timestamp_t timestamp = XCB_CURRENT_TIME;
  // GetScreenResourcesCurrent exists from RandR 1.3 on. The config timestamp from either reply is
  // passed to every CRTC and output query, so all of them name the same configuration.
  if (randrMinorVersion_ >= 3) {
    auto resources = xcbReply(xcb_randr_get_screen_resources_current_reply(
        raw, xcb_randr_get_screen_resources_current(raw, x_->root()), nullptr));
    if (!resources) return screens;
    const auto* list = xcb_randr_get_screen_resources_current_crtcs(resources.get());
    crtcs.assign(list, list + xcb_randr_get_screen_resources_current_crtcs_length(resources.get()));
    timestamp = resources->config_timestamp;
  } else {
    auto resources =
        xcbReply(xcb_randr_get_screen_resources_reply(raw, xcb_randr_get_screen_resources(raw, x_->root()), nullptr));
    if (!resources) return screens;
    const auto* list = xcb_randr_get_screen_resources_crtcs(resources.get());
    crtcs.assign(list, list + xcb_randr_get_screen_resources_crtcs_length(resources.get()));
    timestamp = resources->config_timestamp;
  }
  for (const auto crtc : crtcs) {
    auto info = xcbReply(xcb_randr_get_crtc_info_reply(raw, xcb_randr_get_crtc_info(raw, crtc, timestamp), nullptr));
    // A CRTC with no mode, no outputs or an empty size is off, and it is skipped just like an
    // unanswered query.
    if (!info || info->mode == XCB_NONE || info->num_outputs == 0 || info->width == 0 || info->height == 0) continue;
    const Rect frame{static_cast<double>(info->x), static_cast<double>(info->y), static_cast<double>(info->width),
                     static_cast<double>(info->height)};
    // Mirrored outputs on several CRTCs show the same area: one screen.
    if (std::any_of(screens.begin(), screens.end(), [&](const Screen& screen) { return screen.frame == frame; })) {
      continue;
    }
    std::string name;
    // num_outputs is at least 1 here, so the first output exists and its name names the screen. An
    // unanswered output query leaves the name empty.
    const auto output = xcb_randr_get_crtc_info_outputs(info.get())[0];
    if (auto outputInfo =
            xcbReply(xcb_randr_get_output_info_reply(raw, xcb_randr_get_output_info(raw, output, timestamp), nullptr))) {
      name.assign(reinterpret_cast<const char*>(xcb_randr_get_output_info_name(outputInfo.get())),
                  static_cast<std::size_t>(xcb_randr_get_output_info_name_length(outputInfo.get())));
    }
    screens.push_back(Screen{std::move(name), frame});
  }
  return screens;
}

std::vector<Screen> X11ScreenLayout::screens() const {
  std::vector<Screen> screens;
  // For example, version 1.5 reads monitors and 1.4 reads CRTCs, while -1, 0 or 1 leave the list
  // empty for the fallback below.
  if (randrMinorVersion_ >= 5) {
    screens = randrMonitors();
  } else if (randrMinorVersion_ >= 2) {
    screens = randrCrtcs();
  }
  // On a broken connection the fallback is skipped and the result is an empty list.
  if (screens.empty() && !x_->hasError()) {
    const auto& screen = x_->screen();
    screens.push_back(Screen{"screen", Rect{0, 0, static_cast<double>(screen.width_in_pixels),
                                            static_cast<double>(screen.height_in_pixels)}});
  }
  return screens;
}

std::optional<Screen> X11ScreenLayout::mainScreen() const {
  const xcb_window_t active = x_->activeWindow();
  // Only the program's own window counts: when another process is active, or the process cannot be
  // told, there is no main screen.
  if (active == XCB_WINDOW_NONE || x_->processOf(active) != ownProcess_) return std::nullopt;
  const auto frame = x_->frameOf(active);
  if (!frame) return std::nullopt;
  // The screen holding most of the window.
  std::optional<Screen> best;
  // Because bestArea starts at 0 and the test is a strict >, a screen must overlap by a positive
  // area, and on equal overlap the first screen listed wins.
  double bestArea = 0;
  for (auto& screen : screens()) {
    // Example: a window at x=1800 with width 400, over screens at x=0 and x=1920 that are each
    // 1920 wide, overlaps them by 120 and 280; with equal heights the second screen wins.
    const double width = std::min(frame->x + frame->width, screen.frame.x + screen.frame.width) -
                         std::max(frame->x, screen.frame.x);
    const double height = std::min(frame->y + frame->height, screen.frame.y + screen.frame.height) -
                          std::max(frame->y, screen.frame.y);
    if (width > 0 && height > 0 && width * height > bestArea) {
      bestArea = width * height;
      best = std::move(screen);
    }
  }
  return best;
}

Point X11ScreenLayout::pointerLocation() const {
  auto pointer = xcbReply(xcb_query_pointer_reply(x_->raw(), xcb_query_pointer(x_->raw(), x_->root()), nullptr));
  // With no reply, a default Point is returned.
  if (!pointer) return {};
  return Point{static_cast<double>(pointer->root_x), static_cast<double>(pointer->root_y)};
}

}  // namespace nivora
