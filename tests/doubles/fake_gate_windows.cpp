/*
 * Records each gate panel that the code under test creates in a shared record that outlives the
 * window object. A test can then inspect the panel's frame, screen, content and leave handler, and
 * whether it was shown, ordered out, closed and released, even after the window is gone.
 */
#include "tests/doubles/fake_gate_windows.h"

#include <algorithm>

namespace nivora::testing {

namespace {

class FakeGateWindow final : public GateWindow {
 public:
  explicit FakeGateWindow(std::shared_ptr<GatePanelRecord> record) : record_(std::move(record)) {}
  // Release is marked in the shared record rather than in the window, so a test can see that the
  // owner dropped its unique_ptr.
  ~FakeGateWindow() override { record_->released = true; }

  void setOnLeave(std::function<void()> onLeave) override { record_->onLeave = std::move(onLeave); }
  void makeKeyAndOrderFront() override { ++record_->shownCount; }
  void orderOut() override { record_->orderedOut = true; }
  void close() override { record_->closed = true; }

 private:
  std::shared_ptr<GatePanelRecord> record_;
};

}  // namespace

std::unique_ptr<GateWindow> FakeGateWindows::makeGateWindow(const Rect& frame, const std::optional<Screen>& screen,
                                                            GateScreenContent content) {
  auto record = std::make_shared<GatePanelRecord>();
  record->frame = frame;
  record->screen = screen;
  record->content = std::move(content);
  panels.push_back(record);
  return std::make_unique<FakeGateWindow>(record);
}

std::size_t FakeGateWindows::openCount() const {
  // A panel counts as open once it has been made key and front at least once and has not been
  // closed; ordering out or releasing it does not change the count.
  return static_cast<std::size_t>(std::count_if(panels.begin(), panels.end(), [](const auto& panel) {
    return panel->shownCount > 0 && !panel->closed;
  }));
}

}  // namespace nivora::testing
