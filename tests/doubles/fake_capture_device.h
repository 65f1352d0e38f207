#pragma once

#include <functional>
#include <optional>

#include "platform/capture_device.h"

namespace nivora::testing {

// A camera whose permission, configuration outcome and frames the test controls.
class FakeCaptureDevice final : public CaptureDevice {
 public:
  VideoAuthorizationStatus authorizationStatus() const override { return status; }
  void requestAccess(std::function<void(bool)> completion) override { pendingRequest = std::move(completion); }
  bool configure(FrameSink frameSink) override {
    ++configureCount;
    if (!configurable) return false;
    sink = std::move(frameSink);
    return true;
  }
  bool isRunning() const override { return running; }
  void startRunning() override {
    ++startCount;
    running = true;
  }
  void stopRunning() override {
    ++stopCount;
    running = false;
  }

  // The device delivers a frame on its capture thread (here: the test's).
  void deliver(CameraFrame frame = {}) const {
    if (sink && running) sink(std::move(frame));
  }
  // The user answers the access request.
  void answer(bool granted) {
    if (granted) status = VideoAuthorizationStatus::authorized;
    else status = VideoAuthorizationStatus::denied;
    if (auto request = std::exchange(pendingRequest, nullptr)) request(granted);
  }

  VideoAuthorizationStatus status = VideoAuthorizationStatus::authorized;
  bool configurable = true;
  bool running = false;
  int configureCount = 0;
  int startCount = 0;
  int stopCount = 0;
  FrameSink sink;
  std::function<void(bool)> pendingRequest;
};

}  // namespace nivora::testing
