#pragma once

#include <QPointer>
#include <QQuickView>
#include <QUrl>
#include <functional>
#include <memory>

#include "darodo/app_unlock_gate_view_model.h"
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

// What a panel's screen binds to: the object given to its QML component as the `gate` property,
// and what the screen does when the panel is shown for the first time and when it goes away.
struct GateScreen {
  std::unique_ptr<QObject> bridge;
  std::function<void()> didAppear;
  std::function<void()> didDisappear;
};
using GateScreenMaker = std::function<GateScreen(GateScreenContent content)>;

// A gate panel: a GatePanelView on the chosen screen hosting the gate screen's QML component.
class QuickGateWindow final : public GateWindow {
 public:
  QuickGateWindow(QQmlEngine* engine, const QUrl& component, const Rect& frame, const std::optional<Screen>& screen,
                  GateScreen gateScreen);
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
  QObject* screenBridge() const { return screen_.bridge.get(); }

 private:
  void requestLeave();

  GateScreen screen_;
  bool appeared_ = false;
  bool disappeared_ = false;
  std::unique_ptr<GatePanelView> view_;
  std::unique_ptr<X11PanelGuard> guard_;
  std::function<void()> onLeave_;
  bool closed_ = false;
};

// Makes QuickGateWindows that host the given QML component, in the given engine (which must
// outlive the panels).
class QuickGateWindowFactory final : public GateWindowFactory {
 public:
  // Screens bound to a GateScreenBridge.
  QuickGateWindowFactory(QQmlEngine* engine, QUrl component);
  QuickGateWindowFactory(QQmlEngine* engine, QUrl component, GateScreenMaker makeScreen);

  // The program's gate: AppUnlockGateView, a face check with the system's authentication as the
  // fallback, made with the program's shared services.
  static std::shared_ptr<QuickGateWindowFactory> unlockGate(QQmlEngine* engine, AppUnlockGateServices services);
  static QUrl unlockGateComponent();

  std::unique_ptr<GateWindow> makeGateWindow(const Rect& frame, const std::optional<Screen>& screen,
                                             GateScreenContent content) override;

 private:
  QPointer<QQmlEngine> engine_;
  QUrl component_;
  GateScreenMaker makeScreen_;
};

// Where a frame in the desktop's pixels lies in Qt's coordinates, and on which QScreen: Qt keeps
// each screen's top-left corner and divides its size by the screen's device pixel ratio.
struct PanelPlacement {
  QScreen* screen = nullptr;
  QRect geometry;
};
PanelPlacement panelPlacement(const Rect& frame);

}  // namespace nivora::ui
