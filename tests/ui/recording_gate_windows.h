#pragma once

#include <QPointer>
#include <QQmlEngine>
#include <memory>

#include "platform/gate_window.h"
#include "ui/protection/quick_gate_window.h"

namespace nivora::testing {

// The real gate panels (with the gate screen of this build), the last one remembered so that a
// test or a benchmark can find the panel shown: its X window, its gate screen.
class RecordingGateWindows final : public GateWindowFactory {
 public:
  explicit RecordingGateWindows(QQmlEngine* engine)
      : real_(engine, ui::QuickGateWindowFactory::placeholderComponent()) {}

  std::unique_ptr<GateWindow> makeGateWindow(const Rect& frame, const std::optional<Screen>& screen,
                                             GateScreenContent content) override {
    auto window = real_.makeGateWindow(frame, screen, std::move(content));
    last = static_cast<ui::QuickGateWindow*>(window.get())->view();
    return window;
  }

  // Null once that panel is released.
  QPointer<ui::GatePanelView> last;

 private:
  ui::QuickGateWindowFactory real_;
};

}  // namespace nivora::testing
