#pragma once

#include <QObject>
#include <QPointer>
#include <QQuickView>
#include <functional>
#include <memory>

#include "app/main_window_presenter.h"

class QQmlEngine;

namespace nivora::ui {

class AppBridge;
class QtPresentableWindow;

// The main window's Qt Quick view: the home screen with its sheets. Closing it (the window
// manager's close button, Ctrl+W) only closes the window; the program goes on in the tray.
class MainWindowView final : public QQuickView {
  Q_OBJECT

 public:
  MainWindowView(QQmlEngine* engine, AppBridge* app);

 Q_SIGNALS:
  void closing();

 protected:
  bool event(QEvent* event) override;
};

// Opens the main window when asked (the presenter's scene), registers it with the presenter, and
// lets it go when it closes; a later request opens a new one. GUI thread.
class MainWindowHost final : public QObject {
  Q_OBJECT

 public:
  static constexpr int minimumWidth = 860;
  static constexpr int minimumHeight = 660;
  static constexpr int idealWidth = 1080;
  static constexpr int idealHeight = 720;

  MainWindowHost(QQmlEngine* engine, AppBridge* app, std::shared_ptr<MainWindowPresenter> presenter);
  ~MainWindowHost() override;

  // Opens the window if there is none, and registers it with the presenter.
  void open();
  // What the presenter calls to open the scene.
  std::function<void()> openScene();
  // Fronts the window, if there is one, and asks for the keyboard.
  void activate();

  MainWindowView* view() const { return view_; }

 Q_SIGNALS:
  void windowOpened();

 private:
  void closed();

  QPointer<QQmlEngine> engine_;
  QPointer<AppBridge> app_;
  std::shared_ptr<MainWindowPresenter> presenter_;
  QPointer<MainWindowView> view_;
  std::shared_ptr<QtPresentableWindow> window_;
};

}  // namespace nivora::ui
