#pragma once

#include <functional>
#include <memory>

#include "platform/presentable_window.h"
#include "support/main_queue.h"
#include "support/subscription.h"

namespace nivora {

// Makes "show the main window" reliable for a program that lives in the tray: remembers the
// request, opens the window if needed, and fronts it once it exists, finishing only when the
// program really is active. Main thread.
class MainWindowPresenter : public std::enable_shared_from_this<MainWindowPresenter> {
 public:
  struct Platform {
    std::shared_ptr<MainQueue> mainQueue;
    std::function<bool()> isApplicationActive;
    std::function<void()> activateApplication;
    // Registers for each time the program becomes active.
    std::function<Subscription(std::function<void()>)> onDidBecomeActive;
  };

  static std::shared_ptr<MainWindowPresenter> create(Platform platform);

  // `openScene` opens the main window when there is none; it registers itself when it appears.
  void show(std::function<void()> openScene);
  // The main window tells the presenter that it exists (again).
  void registerWindow(const std::shared_ptr<PresentableWindow>& window);

  bool isPresentationRequested() const { return presentationRequested_; }
  bool hasWindow() const { return !window_.expired(); }

 private:
  explicit MainWindowPresenter(Platform platform);
  void presentIfRequested();
  void finishPresentationIfActive();

  Platform platform_;
  std::weak_ptr<PresentableWindow> window_;
  Subscription windowCloseObserver_;
  bool presentationRequested_ = false;
  Subscription activationObserver_;
};

}  // namespace nivora
