/*
 * Brings the main window to the front on request, in two stages. show records a request on a later
 * main-queue turn, runs the opener and tries to present. registerWindow records the window, drops
 * the request when that window closes, and retries presenting on a later turn. Presenting raises
 * the window and activates the program, but only finishPresentationIfActive clears the request,
 * and only once the program reports itself active; the become-active subscription made in create
 * retries it. Each callback holds a weak reference, so one arriving after the presenter is
 * released does nothing.
 */
#include "app/main_window_presenter.h"

namespace nivora {

std::shared_ptr<MainWindowPresenter> MainWindowPresenter::create(Platform platform) {
  // Built with new because the constructor is private, which make_shared cannot reach.
  auto presenter = std::shared_ptr<MainWindowPresenter>(new MainWindowPresenter(std::move(platform)));
  std::weak_ptr<MainWindowPresenter> weak = presenter;
  // Stored on the presenter, so the subscription lasts as long as the presenter does without
  // keeping it alive.
  presenter->activationObserver_ = presenter->platform_.onDidBecomeActive([weak] {
    if (auto self = weak.lock()) self->finishPresentationIfActive();
  });
  return presenter;
}

MainWindowPresenter::MainWindowPresenter(Platform platform) : platform_(std::move(platform)) {}

void MainWindowPresenter::show(std::function<void()> openScene) {
  std::weak_ptr<MainWindowPresenter> weak = weak_from_this();
  platform_.mainQueue->post([weak, openScene = std::move(openScene)] {
    auto self = weak.lock();
    if (!self) return;
    self->presentationRequested_ = true;
    openScene();
    self->presentIfRequested();
  });
}

void MainWindowPresenter::registerWindow(const std::shared_ptr<PresentableWindow>& window) {
  // Registering the same window again keeps its existing close observer; only a different window,
  // or one after the old window expired, gets a new observer.
  if (window_.lock() != window) {
    window_ = window;
    std::weak_ptr<MainWindowPresenter> weak = weak_from_this();
    windowCloseObserver_ = window->onWillClose([weak] {
      auto self = weak.lock();
      if (!self) return;
      self->window_.reset();
      self->presentationRequested_ = false;
      // Cancels its own subscription; the next registerWindow installs a fresh one.
      self->windowCloseObserver_.cancel();
    });
  }
  std::weak_ptr<MainWindowPresenter> weak = weak_from_this();
  // Deferred to a later turn, so a request made by show before the window existed is fulfilled
  // once it registers.
  platform_.mainQueue->post([weak] {
    if (auto self = weak.lock()) self->presentIfRequested();
  });
}

void MainWindowPresenter::presentIfRequested() {
  auto window = window_.lock();
  if (!presentationRequested_ || !window) return;
  if (window->isMinimized()) window->deminiaturize();
  window->moveToActiveDesktop();
  window->makeKeyAndOrderFront();
  window->orderFrontRegardless();
  platform_.activateApplication();
  // Activation may not take effect at once; if the program is not yet active this returns early,
  // and the become-active callback finishes it.
  finishPresentationIfActive();
}

void MainWindowPresenter::finishPresentationIfActive() {
  auto window = window_.lock();
  if (!presentationRequested_ || !platform_.isApplicationActive() || !window) return;
  presentationRequested_ = false;
  // An attached sheet, when present, is fronted instead of its window.
  PresentableWindow* target = window->attachedSheet();
  if (!target) target = window.get();
  target->makeKeyAndOrderFront();
  target->orderFrontRegardless();
}

}  // namespace nivora
