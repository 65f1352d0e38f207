#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/screen_layout.h"
#include "platform/workspace.h"

namespace nivora {

// What the gate screen inside the panel is told about the application it guards.
struct GateScreenContent {
  std::string applicationName;
  ApplicationIcon applicationIcon;
  // The user was verified (face and blink, or the system's authentication). Main thread.
  std::function<void()> onAuthenticated;
  // The user chose to go back to the other applications. Main thread.
  std::function<void()> onLeave;
};

// The panel that covers a screen while an application is gated. It takes the keyboard without
// activating the program, so the gated application stays the active one underneath.
class GateWindow {
 public:
  virtual ~GateWindow() = default;
  // Called when the user asks to get away from the gate with the keyboard (Escape, close).
  virtual void setOnLeave(std::function<void()> onLeave) = 0;
  virtual void makeKeyAndOrderFront() = 0;
  virtual void orderOut() = 0;
  virtual void close() = 0;
};

class GateWindowFactory {
 public:
  virtual ~GateWindowFactory() = default;
  // A panel with the given frame on the given screen (none: the fallback frame), hosting the gate
  // screen. Not shown until makeKeyAndOrderFront.
  virtual std::unique_ptr<GateWindow> makeGateWindow(const Rect& frame, const std::optional<Screen>& screen,
                                                     GateScreenContent content) = 0;
};

}  // namespace nivora
