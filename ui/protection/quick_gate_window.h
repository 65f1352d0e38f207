#pragma once

#include <QPointer>
#include <QQuickView>
#include <QUrl>
#include <functional>
#include <memory>

#include "platform/gate_window.h"

class QQmlEngine;

namespace nivora::ui {

class GateScreenBridge;
class X11PanelGuard;

// The panel's Qt Quick window: frameless, black, above normal windows, never focused by the
// window manager. Escape and the close shortcuts (and a close request from the window manager)
// ask to leave the gate, unless the screen inside handled the key itself.
class GatePanelView final : public QQuickView {
  Q_OBJECT

 public:
  GatePanelView(QQmlEngine* engine, std::function<void()> onLeaveRequested);

  // Whether a key press asks to get away from the gate: Escape, Ctrl+period, the close shortcut as
  // the desktop defines it (Ctrl+W), or the window manager's Alt+F4, which the keyboard grab keeps
  // from the window manager.
  static bool isLeaveKey(const QKeyEvent& event);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  bool event(QEvent* event) override;

 private:
  std::function<void()> onLeaveRequested_;
};

// A gate panel: a GatePanelView on the chosen screen hosting the gate screen's QML component,
// which receives a GateScreenBridge as its `gate` property.
class QuickGateWindow final : public GateWindow {
 public:
  QuickGateWindow(QQmlEngine* engine, const QUrl& component, const Rect& frame, const std::optional<Screen>& screen,
                  GateScreenContent content);
  ~QuickGateWindow() override;

  void setOnLeave(std::function<void()> onLeave) override;
  void makeKeyAndOrderFront() override;
  void orderOut() override;
  void close() override;

  // For tests and diagnosis.
  GatePanelView* view() const { return view_.get(); }
  X11PanelGuard* guard() const { return guard_.get(); }
  // The gate screen the component made; null when it failed to load (the panel stays black).
  QQuickItem* screenItem() const;

 private:
  void requestLeave();

  std::unique_ptr<GateScreenBridge> bridge_;
  std::unique_ptr<GatePanelView> view_;
  std::unique_ptr<X11PanelGuard> guard_;
  std::function<void()> onLeave_;
  bool closed_ = false;
};

// Makes QuickGateWindows that host the given QML component, in the given engine (which must
// outlive the panels).
class QuickGateWindowFactory final : public GateWindowFactory {
 public:
  QuickGateWindowFactory(QQmlEngine* engine, QUrl component);

  std::unique_ptr<GateWindow> makeGateWindow(const Rect& frame, const std::optional<Screen>& screen,
                                             GateScreenContent content) override;

  // The placeholder gate screen of this build.
  static QUrl placeholderComponent();

 private:
  QPointer<QQmlEngine> engine_;
  QUrl component_;
};

// Where a frame in the desktop's pixels lies in Qt's coordinates, and on which QScreen: Qt keeps
// each screen's top-left corner and divides its size by the screen's device pixel ratio.
struct PanelPlacement {
  QScreen* screen = nullptr;
  QRect geometry;
};
PanelPlacement panelPlacement(const Rect& frame);

}  // namespace nivora::ui
