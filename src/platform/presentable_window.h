#pragma once

#include <functional>

#include "support/subscription.h"

namespace nivora {

// A top-level window of the program, as the main-window presenter needs it.
class PresentableWindow {
 public:
  virtual ~PresentableWindow() = default;
  virtual bool isMinimized() const = 0;
  virtual void deminiaturize() = 0;
  // Brings the window to the desktop (workspace) the user is on, keeping whether it shows on all
  // desktops as it was.
  virtual void moveToActiveDesktop() = 0;
  virtual void makeKeyAndOrderFront() = 0;
  virtual void orderFrontRegardless() = 0;
  // A sheet shown in front of the window that should take the keyboard instead, if any.
  virtual PresentableWindow* attachedSheet() = 0;
  // Once, when the window is about to close.
  virtual Subscription onWillClose(std::function<void()> handler) = 0;
};

}  // namespace nivora
