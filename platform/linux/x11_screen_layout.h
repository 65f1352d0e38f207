#pragma once

#include <unistd.h>

#include <expected>
#include <memory>
#include <optional>
#include <string>

#include "platform/linux/x11_connection.h"
#include "platform/screen_layout.h"

namespace nivora {

// The screens of an X11 display (RandR monitors, in the server's order) and the pointer, in root
// window coordinates. Every answer is read from the server when asked.
class X11ScreenLayout final : public ScreenLayout {
 public:
  // `display` none: $DISPLAY. Windows of `ownProcess` are the program's own.
  static std::expected<std::unique_ptr<X11ScreenLayout>, std::string> connect(
      const std::optional<std::string>& display, ProcessIdentifier ownProcess = ::getpid());

  std::vector<Screen> screens() const override;
  std::optional<Screen> mainScreen() const override;
  Point pointerLocation() const override;

 private:
  X11ScreenLayout(std::unique_ptr<X11Connection> connection, ProcessIdentifier ownProcess, bool hasMonitors);

  std::unique_ptr<X11Connection> x_;
  ProcessIdentifier ownProcess_;
  bool hasMonitors_;
};

}  // namespace nivora
