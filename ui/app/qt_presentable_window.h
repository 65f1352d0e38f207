#pragma once

#include <QPointer>
#include <QWindow>

#include "platform/presentable_window.h"
#include "support/signal.h"

namespace nivora::ui {

// A Qt window as the main-window presenter handles it. Its sheets are drawn inside the window,
// so it has no attached sheet of its own: the sheet has the keyboard whenever the window has.
class QtPresentableWindow final : public PresentableWindow {
 public:
  explicit QtPresentableWindow(QWindow* window);

  bool isMinimized() const override;
  void deminiaturize() override;
  // On X11: moves the window to the current desktop (_NET_WM_DESKTOP), unless it shows on all.
  void moveToActiveDesktop() override;
  void makeKeyAndOrderFront() override;
  void orderFrontRegardless() override;
  PresentableWindow* attachedSheet() override { return nullptr; }
  Subscription onWillClose(std::function<void()> handler) override { return willClose_.subscribe(std::move(handler)); }

  // The window is closing (its owner calls this once).
  void windowWillClose() { willClose_.emit(); }
  QWindow* window() const { return window_; }

 private:
  QPointer<QWindow> window_;
  Signal<> willClose_;
};

}  // namespace nivora::ui
