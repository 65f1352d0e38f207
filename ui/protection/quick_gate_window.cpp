/*
 * Builds and runs gate panels. A factory turns each gate's content into a screen object through
 * its maker, and a QuickGateWindow hosts that object in a GatePanelView placed over the given
 * frame, with an X11PanelGuard attached. Showing the window starts the guard and reports the first
 * appearance once; hiding it stops the guard and reports the disappearance once, and only after an
 * appearance. Leave keys and the window manager's close request both go through requestLeave,
 * which calls the owner's callback until the window is closed.
 */
#include "ui/protection/quick_gate_window.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QScreen>
#include <QtDebug>

#include "ui/protection/app_unlock_gate_bridge.h"
#include "ui/protection/gate_screen_bridge.h"
#include "ui/protection/x11_panel_guard.h"

namespace nivora::ui {

GatePanelView::GatePanelView(QQmlEngine* engine, std::function<void()> onLeaveRequested)
    : QQuickView(engine, nullptr), onLeaveRequested_(std::move(onLeaveRequested)) {
  // The window manager never focuses the panel; on X11 the guard's keyboard grab delivers keys to
  // it instead.
  setFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus);
  setColor(Qt::black);
  setResizeMode(QQuickView::SizeRootObjectToView);
  setTitle(QStringLiteral("Nivora Darodo"));
}

bool GatePanelView::isLeaveKey(const QKeyEvent& event) {
  // The keypad flag is masked out, so Ctrl with the keypad's period still counts as Ctrl+period.
  const auto modifiers = event.modifiers() & ~Qt::KeypadModifier;
  if (event.key() == Qt::Key_Escape && modifiers == Qt::NoModifier) return true;
  if (event.key() == Qt::Key_Period && modifiers == Qt::ControlModifier) return true;
  if (event.key() == Qt::Key_F4 && modifiers == Qt::AltModifier) return true;
  // Any other key counts only if it matches the platform's Close key sequence.
  return event.matches(QKeySequence::Close);
}

void GatePanelView::keyPressEvent(QKeyEvent* event) {
  // The screen inside has the first word (a password field, a button bound to Escape).
  event->ignore();
  QQuickView::keyPressEvent(event);
  // Only an unhandled leave key asks to leave; accepting it stops it from propagating any further.
  if (event->isAccepted() || !isLeaveKey(*event)) return;
  event->accept();
  if (onLeaveRequested_) onLeaveRequested_();
}

bool GatePanelView::event(QEvent* event) {
  // The window manager's close request leaves the gate; the panel itself stays until the gate ends.
  if (event->type() == QEvent::Close) {
    // Ignoring the close keeps the native window open; the leave callback decides what happens
    // next.
    event->ignore();
    if (onLeaveRequested_) onLeaveRequested_();
    return true;
  }
  return QQuickView::event(event);
}

PanelPlacement panelPlacement(const Rect& frame) {
  // The frame's centre picks the screen; for example, a frame at x 1920 with width 1920 has its
  // centre at x 2880.
  const QPoint centre(static_cast<int>(frame.x + frame.width / 2), static_cast<int>(frame.y + frame.height / 2));
  for (QScreen* screen : QGuiApplication::screens()) {
    const double ratio = screen->devicePixelRatio();
    const QRect logical = screen->geometry();
    // Each screen's area in desktop pixels keeps the logical top-left corner and scales only the
    // size by the ratio, matching how the frame is given.
    const QRect native(logical.topLeft(), logical.size() * ratio);
    if (!native.contains(centre)) continue;
    const QPoint origin = logical.topLeft();
    // Example: with the screen origin at x 1920, ratio 2 and frame x 2880, the panel x is 1920 +
    // 960 / 2 = 2400. A frame width of 3840 becomes 1920.
    return {screen, QRect(static_cast<int>(origin.x() + (frame.x - origin.x()) / ratio),
                          static_cast<int>(origin.y() + (frame.y - origin.y()) / ratio),
                          static_cast<int>(frame.width / ratio), static_cast<int>(frame.height / ratio))};
  }
  // When no screen contains the centre, the frame is used unscaled and the view's screen is left
  // unchanged.
  return {nullptr, QRect(static_cast<int>(frame.x), static_cast<int>(frame.y), static_cast<int>(frame.width),
                         static_cast<int>(frame.height))};
}

QuickGateWindow::QuickGateWindow(QQmlEngine* engine, const QUrl& component, const Rect& frame,
                                 const std::optional<Screen>&, GateScreen gateScreen)
    : screen_(std::move(gateScreen)) {
  // The view's leave keys reach requestLeave, which checks closed_ before calling onLeave_.
  view_ = std::make_unique<GatePanelView>(engine, [this] { requestLeave(); });
  const auto placement = panelPlacement(frame);
  if (placement.screen) view_->setScreen(placement.screen);
  view_->setGeometry(placement.geometry);
  // The bridge is set as the `gate` property before setSource, so the root object has it from
  // creation.
  view_->setInitialProperties({{QStringLiteral("gate"), QVariant::fromValue(screen_.bridge.get())}});
  view_->setSource(component);
  if (view_->status() == QQuickView::Error) {
    // The panel still covers the screen and still answers Escape.
    for (const auto& error : view_->errors()) qWarning("Gate screen: %s", qPrintable(error.toString()));
  }
  // The guard is made last and does nothing until makeKeyAndOrderFront starts it.
  guard_ = std::make_unique<X11PanelGuard>(view_.get());
}

QuickGateWindow::~QuickGateWindow() {
  // The guard stops before the view it watches is destroyed.
  guard_.reset();
  // The screen goes before the bridge it binds to.
  view_.reset();
  screen_.bridge.reset();
}

QQuickItem* QuickGateWindow::screenItem() const { return view_->rootObject(); }

void QuickGateWindow::setOnLeave(std::function<void()> onLeave) { onLeave_ = std::move(onLeave); }

void QuickGateWindow::makeKeyAndOrderFront() {
  // A closed panel is never shown again.
  if (closed_) return;
  view_->show();
  view_->raise();
  guard_->start();
  // didAppear runs only on the first show, not on later re-shows.
  if (!appeared_) {
    appeared_ = true;
    if (screen_.didAppear) screen_.didAppear();
  }
}

void QuickGateWindow::orderOut() {
  guard_->stop();
  view_->hide();
  // didDisappear runs at most once, and only after the screen has appeared.
  if (appeared_ && !disappeared_) {
    disappeared_ = true;
    if (screen_.didDisappear) screen_.didDisappear();
  }
}

void QuickGateWindow::close() {
  // Hidden now; the native window goes with this object, which its owner releases on a later
  // turn of the main queue (this may run inside the panel's own key handler).
  orderOut();
  // closed_ blocks later shows and leave requests, while the object itself lives on until its
  // owner releases it.
  closed_ = true;
}

void QuickGateWindow::requestLeave() {
  if (closed_) return;
  // The callback is copied before the call, so it still runs intact even if it replaces onLeave_
  // through setOnLeave.
  if (auto callback = onLeave_) callback();
}

QuickGateWindowFactory::QuickGateWindowFactory(QQmlEngine* engine, QUrl component)
    : QuickGateWindowFactory(engine, std::move(component), [](GateScreenContent content) {
        return GateScreen{std::make_unique<GateScreenBridge>(std::move(content)), nullptr, nullptr};
      }) {}

QuickGateWindowFactory::QuickGateWindowFactory(QQmlEngine* engine, QUrl component, GateScreenMaker makeScreen)
    : engine_(engine), component_(std::move(component)), makeScreen_(std::move(makeScreen)) {}

std::shared_ptr<QuickGateWindowFactory> QuickGateWindowFactory::unlockGate(QQmlEngine* engine,
                                                                          AppUnlockGateServices services) {
  return std::make_shared<QuickGateWindowFactory>(
      engine, unlockGateComponent(), [services = std::move(services)](GateScreenContent content) {
        auto bridge = std::make_unique<AppUnlockGateBridge>(content, services);
        // Through the QPointer, the hooks do nothing once the bridge is gone, for example after
        // the destructor has reset it.
        QPointer<AppUnlockGateBridge> screen = bridge.get();
        return GateScreen{std::move(bridge),
                          [screen] {
                            if (screen) screen->didAppear();
                          },
                          [screen] {
                            if (screen) screen->didDisappear();
                          }};
      });
}

QUrl QuickGateWindowFactory::unlockGateComponent() {
  return QUrl(QStringLiteral("qrc:/Nivora/protection/AppUnlockGateView.qml"));
}

std::unique_ptr<GateWindow> QuickGateWindowFactory::makeGateWindow(const Rect& frame,
                                                                   const std::optional<Screen>& screen,
                                                                   GateScreenContent content) {
  // engine_ is a QPointer, so a destroyed engine arrives here as null.
  return std::make_unique<QuickGateWindow>(engine_.data(), component_, frame, screen, makeScreen_(std::move(content)));
}

}  // namespace nivora::ui
