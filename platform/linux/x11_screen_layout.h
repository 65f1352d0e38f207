#pragma once

#include <unistd.h>

#include <expected>
#include <memory>
#include <optional>
#include <string>

#include "platform/linux/x11_connection.h"
#include "platform/screen_layout.h"

namespace nivora {

// The screens of an X11 display and the pointer, in root window coordinates. Every answer is read
// from the server when asked, so monitors plugged in or rearranged are seen at the next gate.
//
// The screens are what multi-head desktops publish: the RandR 1.5 monitors (what xrandr
// --listmonitors shows, including monitors a user defined to split one large output); with an
// older RandR, the active CRTCs (mirrored CRTCs once); without RandR, the whole root window.
class X11ScreenLayout final : public ScreenLayout {
 public:
  // `display` none: $DISPLAY. Windows of `ownProcess` are the program's own.
  static std::expected<std::unique_ptr<X11ScreenLayout>, std::string> connect(
      const std::optional<std::string>& display, ProcessIdentifier ownProcess = ::getpid());

  std::vector<Screen> screens() const override;
  std::optional<Screen> mainScreen() const override;
  Point pointerLocation() const override;

 private:
  X11ScreenLayout(std::unique_ptr<X11Connection> connection, ProcessIdentifier ownProcess, int randrMinorVersion);
  std::vector<Screen> randrMonitors() const;
  std::vector<Screen> randrCrtcs() const;
  std::string atomName(xcb_atom_t atom) const;

  std::unique_ptr<X11Connection> x_;
  ProcessIdentifier ownProcess_;
  // The RandR 1.x minor version both sides speak; -1 without RandR.
  int randrMinorVersion_;
};

}  // namespace nivora
