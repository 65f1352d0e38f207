/*
 * Test doubles for screen layout, gate-window creation and camera control. Each answers from
 * public fields the test sets and writes what it was asked into counters or records the test
 * reads. Panels made by FakeGateWindows share their GatePanelRecord with the returned window.
 * FakeCamera keeps the installed frame handler in a slot through which the test delivers frames.
 */
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "camera/camera_control.h"
#include "platform/gate_window.h"
#include "platform/screen_layout.h"

namespace nivora::testing {

class FakeScreens final : public ScreenLayout {
 public:
  // Values come back exactly as the test set them; an empty main means there is no main screen.
  std::vector<Screen> screens() const override { return all; }
  std::optional<Screen> mainScreen() const override { return main; }
  Point pointerLocation() const override { return pointer; }

  std::vector<Screen> all;
  std::optional<Screen> main;
  Point pointer;
};

// What happened to one gate panel. Outlives the panel, so a test can look after it is released.
struct GatePanelRecord {
  Rect frame;
  std::optional<Screen> screen;
  GateScreenContent content;
  std::function<void()> onLeave;
  int shownCount = 0;
  bool orderedOut = false;
  bool closed = false;
  bool released = false;

  // The user presses Escape in the panel.
  void pressEscape() const {
    if (onLeave) onLeave();
  }
};

class FakeGateWindows final : public GateWindowFactory {
 public:
  std::unique_ptr<GateWindow> makeGateWindow(const Rect& frame, const std::optional<Screen>& screen,
                                             GateScreenContent content) override;

  std::vector<std::shared_ptr<GatePanelRecord>> panels;
  // Returns null when no panel has been made yet, so callers must check before dereferencing.
  std::shared_ptr<GatePanelRecord> last() const { return panels.empty() ? nullptr : panels.back(); }
  // Panels shown and not yet closed.
  std::size_t openCount() const;
};

class FakeCamera final : public CameraControl {
 public:
  // Whether a handler is present is whatever the slot reports, so setFrameHandler and
  // removeFrameHandler change the answer directly.
  bool hasFrameHandler() const override { return slot.isInstalled(); }
  void setFrameHandler(FrameHandler handler) override { slot.install(std::move(handler)); }
  void removeFrameHandler() override { slot.remove(); }
  // Starting and stopping only count calls; neither touches the frame handler slot.
  void requestAndStart() override { ++startCount; }
  void stop() override { ++stopCount; }

  FrameHandlerSlot slot;
  int startCount = 0;
  int stopCount = 0;
};

}  // namespace nivora::testing
