/*
 * Wraps a QML component in a fixed-size modal top-level window. The constructor loads the
 * component with the given initial properties. present sizes the window to the root item's
 * implicit size and centres it on the screen under the pointer. Close requests are turned into the
 * callback instead of closing the window.
 */
#include "ui/shared/dialog_window.h"

#include <QCursor>
#include <QGuiApplication>
#include <QQuickItem>
#include <QScreen>

namespace nivora::ui {

DialogWindow::DialogWindow(QQmlEngine* engine, const QUrl& component, const QVariantMap& properties,
                           std::function<void()> onCloseRequested)
    : QQuickView(engine, nullptr), onCloseRequested_(std::move(onCloseRequested)) {
  setFlags(Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  setModality(Qt::ApplicationModal);
  setTitle(QStringLiteral("Nivora Darodo"));
  setColor(Qt::black);
  setResizeMode(QQuickView::SizeViewToRootObject);
  // Properties are set before setSource, so the root object receives them at creation.
  setInitialProperties(properties);
  setSource(component);
  if (status() == QQuickView::Error) {
    for (const auto& error : errors()) qWarning("Dialog: %s", qPrintable(error.toString()));
  }
}

void DialogWindow::present() {
  QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
  // When the pointer is on no screen, the primary screen is used.
  if (!screen) screen = QGuiApplication::primaryScreen();
  if (auto* root = rootObject()) {
    const QSize size(qRound(root->implicitWidth()), qRound(root->implicitHeight()));
    resize(size);
    // Setting the minimum and maximum to the same size stops the user from resizing the window.
    setMinimumSize(size);
    setMaximumSize(size);
  }
  if (screen) {
    setScreen(screen);
    const QRect area = screen->availableGeometry();
    // The window is centred in the available area; for example, an area from 0 to 1920 and a width
    // of 400 gives x 760.
    setPosition(area.center() - QPoint(width() / 2, height() / 2));
  }
  show();
  raise();
  requestActivate();
}

bool DialogWindow::event(QEvent* event) {
  if (event->type() == QEvent::Close) {
    // The window stays open; the callback decides whether and when it goes.
    event->ignore();
    if (onCloseRequested_) onCloseRequested_();
    return true;
  }
  return QQuickView::event(event);
}

}  // namespace nivora::ui
