#include "platform/linux/x11_screen_layout.h"

#include <xcb/randr.h>

#include <cstdlib>

namespace nivora {

namespace {

template <class T>
std::unique_ptr<T, decltype(&std::free)> reply(T* value) {
  return {value, &std::free};
}

}  // namespace

std::expected<std::unique_ptr<X11ScreenLayout>, std::string> X11ScreenLayout::connect(
    const std::optional<std::string>& display, ProcessIdentifier ownProcess) {
  auto connection = X11Connection::open(display);
  if (!connection) return std::unexpected(connection.error());
  xcb_connection_t* raw = (*connection)->raw();
  // Monitors came with RandR 1.5; without them the whole root window is the one screen.
  bool hasMonitors = false;
  const auto* extension = xcb_get_extension_data(raw, &xcb_randr_id);
  if (extension && extension->present) {
    auto version = reply(xcb_randr_query_version_reply(raw, xcb_randr_query_version(raw, 1, 5), nullptr));
    hasMonitors = version && (version->major_version > 1 || version->minor_version >= 5);
  }
  return std::unique_ptr<X11ScreenLayout>(new X11ScreenLayout(std::move(*connection), ownProcess, hasMonitors));
}

X11ScreenLayout::X11ScreenLayout(std::unique_ptr<X11Connection> connection, ProcessIdentifier ownProcess,
                                 bool hasMonitors)
    : x_(std::move(connection)), ownProcess_(ownProcess), hasMonitors_(hasMonitors) {}

std::vector<Screen> X11ScreenLayout::screens() const {
  std::vector<Screen> screens;
  xcb_connection_t* raw = x_->raw();
  if (hasMonitors_) {
    auto monitors = reply(xcb_randr_get_monitors_reply(raw, xcb_randr_get_monitors(raw, x_->root(), 1), nullptr));
    if (monitors) {
      for (auto it = xcb_randr_get_monitors_monitors_iterator(monitors.get()); it.rem; xcb_randr_monitor_info_next(&it)) {
        const auto& monitor = *it.data;
        std::string name;
        if (auto atomName = reply(xcb_get_atom_name_reply(raw, xcb_get_atom_name(raw, monitor.name), nullptr))) {
          name.assign(xcb_get_atom_name_name(atomName.get()),
                      static_cast<std::size_t>(xcb_get_atom_name_name_length(atomName.get())));
        }
        screens.push_back(Screen{std::move(name), Rect{static_cast<double>(monitor.x), static_cast<double>(monitor.y),
                                                        static_cast<double>(monitor.width),
                                                        static_cast<double>(monitor.height)}});
      }
    }
  }
  if (screens.empty() && !x_->hasError()) {
    const auto& screen = x_->screen();
    screens.push_back(Screen{"screen", Rect{0, 0, static_cast<double>(screen.width_in_pixels),
                                            static_cast<double>(screen.height_in_pixels)}});
  }
  return screens;
}

std::optional<Screen> X11ScreenLayout::mainScreen() const {
  const xcb_window_t active = x_->activeWindow();
  if (active == XCB_WINDOW_NONE || x_->processOf(active) != ownProcess_) return std::nullopt;
  const auto frame = x_->frameOf(active);
  if (!frame) return std::nullopt;
  // The screen holding most of the window.
  std::optional<Screen> best;
  double bestArea = 0;
  for (auto& screen : screens()) {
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
  auto pointer = reply(xcb_query_pointer_reply(x_->raw(), xcb_query_pointer(x_->raw(), x_->root()), nullptr));
  if (!pointer) return {};
  return Point{static_cast<double>(pointer->root_x), static_cast<double>(pointer->root_y)};
}

}  // namespace nivora
