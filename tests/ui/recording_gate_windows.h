#pragma once

#include <QFile>
#include <QPointer>
#include <QQmlEngine>
#include <QUrl>
#include <memory>

#include "platform/gate_window.h"
#include "ui/protection/quick_gate_window.h"
#include "ui/protection/x11_panel_guard.h"

namespace nivora::testing {

// A plain gate screen for tests and benchmarks of the panel itself: the application's name and a
// way back.
inline constexpr const char* plainGateScreenQml = R"(
    import QtQuick
    import Nivora
    Rectangle {
        objectName: "plainGateScreen"
        required property GateScreenBridge gate
        color: DesignSystem.background
        Text {
            anchors.centerIn: parent
            text: gate.applicationName
            color: DesignSystem.primaryText
        }
        NivoraSecondaryButton {
            objectName: "gateLeaveButton"
            text: "Back to other apps"
            onClicked: gate.leave()
        }
    })";

// Writes a gate screen's QML into `folder` under `name` and returns its address.
inline QUrl writeGateScreen(const QString& folder, const QString& name, const char* qml) {
  QFile file(folder + "/" + name);
  if (!file.open(QIODevice::WriteOnly)) return {};
  file.write(qml);
  return QUrl::fromLocalFile(file.fileName());
}

// The real gate panels, the last one remembered so that a test or a benchmark can find the panel
// shown: its X window, its gate screen, its keyboard guard.
class RecordingGateWindows final : public GateWindowFactory {
 public:
  explicit RecordingGateWindows(std::shared_ptr<ui::QuickGateWindowFactory> inner) : inner_(std::move(inner)) {}
  // Panels with the plain screen, written into `folder`.
  RecordingGateWindows(QQmlEngine* engine, const QString& folder)
      : RecordingGateWindows(std::make_shared<ui::QuickGateWindowFactory>(
            engine, writeGateScreen(folder, "PlainGateScreen.qml", plainGateScreenQml))) {}

  std::unique_ptr<GateWindow> makeGateWindow(const Rect& frame, const std::optional<Screen>& screen,
                                             GateScreenContent content) override {
    auto window = inner_->makeGateWindow(frame, screen, std::move(content));
    auto* quick = static_cast<ui::QuickGateWindow*>(window.get());
    last = quick->view();
    guard = quick->guard();
    return window;
  }

  // Null once that panel is released.
  QPointer<ui::GatePanelView> last;
  QPointer<ui::X11PanelGuard> guard;

 private:
  std::shared_ptr<ui::QuickGateWindowFactory> inner_;
};

}  // namespace nivora::testing
