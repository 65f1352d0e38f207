/*
 * Shows the main window and ties its lifetime to the presenter. MainWindowView is a QQuickView
 * that loads the QML content with the app bridge and emits closing when a close event arrives.
 * MainWindowHost builds a view on open(), wraps it in a QtPresentableWindow and registers that
 * wrapper with the presenter. On closing, the host tells the wrapper's listeners, schedules the
 * view's deletion and forgets both, so the next open() builds a fresh pair.
 */
#include "ui/app/main_window_host.h"

#include <QIcon>
#include <QQmlEngine>
#include <QtDebug>

#include "ui/app/app_bridge.h"
#include "ui/app/qt_presentable_window.h"

namespace nivora::ui {

MainWindowView::MainWindowView(QQmlEngine* engine, AppBridge* app) : QQuickView(engine, nullptr) {
  setTitle(QStringLiteral("Nivora Darodo"));
  setIcon(QIcon(QStringLiteral(":/Nivora/shared/assets/nivora_logo.svg")));
  setColor(QColor::fromRgbF(0.025f, 0.028f, 0.035f));
  setResizeMode(QQuickView::SizeRootObjectToView);
  setMinimumSize(QSize(MainWindowHost::minimumWidth, MainWindowHost::minimumHeight));
  resize(MainWindowHost::idealWidth, MainWindowHost::idealHeight);
  // Initial properties must be set before setSource(), so the root QML object is created with
  // `app` already in place.
  setInitialProperties({{QStringLiteral("app"), QVariant::fromValue(app)}});
  setSource(QUrl(QStringLiteral("qrc:/Nivora/app/ContentView.qml")));
  for (const auto& error : errors()) qWarning("Main window: %s", qPrintable(error.toString()));
}

bool MainWindowView::event(QEvent* event) {
  // The signal goes out before the base class handles the close, so the host lets the window go
  // while the close is still in progress.
  if (event->type() == QEvent::Close) Q_EMIT closing();
  return QQuickView::event(event);
}

MainWindowHost::MainWindowHost(QQmlEngine* engine, AppBridge* app, std::shared_ptr<MainWindowPresenter> presenter)
    : engine_(engine), app_(app), presenter_(std::move(presenter)) {}

MainWindowHost::~MainWindowHost() { delete view_.data(); }

void MainWindowHost::open() {
  // Registration below also runs when the window already exists, so every open request reaches the
  // presenter.
  if (!view_) {
    if (!engine_ || !app_) return;
    view_ = new MainWindowView(engine_, app_);
    connect(view_, &MainWindowView::closing, this, &MainWindowHost::closed);
    window_ = std::make_shared<QtPresentableWindow>(view_);
    view_->show();
    Q_EMIT windowOpened();
  }
  presenter_->registerWindow(window_);
}

std::function<void()> MainWindowHost::openScene() {
  // Through the QPointer, the returned function does nothing once the host is destroyed.
  QPointer<MainWindowHost> self(this);
  return [self] {
    if (self) self->open();
  };
}

void MainWindowHost::activate() {
  if (!view_) return;
  view_->raise();
  view_->requestActivate();
}

void MainWindowHost::closed() {
  // Taking the wrapper out of window_ before telling its listeners means a later open() always
  // builds a new view and wrapper.
  auto window = std::move(window_);
  if (window) window->windowWillClose();
  // The screens (and any camera session they run) go with the window, once its close event is over.
  if (view_) view_->deleteLater();
  view_.clear();
}

}  // namespace nivora::ui
