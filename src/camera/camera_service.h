#pragma once

#include <atomic>
#include <memory>

#include "camera/camera_control.h"
#include "camera/camera_permission.h"
#include "platform/capture_device.h"
#include "support/serial_queue.h"
#include "support/signal.h"

namespace nivora {

// The program's one capture session: the camera permission, starting and stopping the camera,
// and handing every frame to the single frame handler on the output queue.
// Main thread, except where noted.
class CameraService final : public CameraControl, public std::enable_shared_from_this<CameraService> {
 public:
  static constexpr const char* sessionQueueLabel = "Nivora.camera.session";
  static constexpr const char* outputQueueLabel = "Nivora.camera.output";

  // Reads the permission once created.
  static std::shared_ptr<CameraService> create(std::shared_ptr<CaptureDevice> device,
                                               std::shared_ptr<MainQueue> mainQueue,
                                               std::shared_ptr<SerialQueue> sessionQueue,
                                               std::shared_ptr<SerialQueue> outputQueue);

  const Published<CameraPermission>& permission() const { return permission_; }
  // False when a start is requested; true once the first frame after that start has arrived.
  const Published<bool>& hasReceivedFrame() const { return hasReceivedFrame_; }

  void refreshPermission();
  // Asks for the permission where it is not yet known, and starts the camera when it is granted.
  void requestAndStart() override;
  void start();
  void stop() override;

  bool hasFrameHandler() const override { return frameHandler_.isInstalled(); }
  void setFrameHandler(FrameHandler handler) override { frameHandler_.install(std::move(handler)); }
  void removeFrameHandler() override { frameHandler_.remove(); }

  // A second, passive consumer for the live preview; it sees the same frames and never counts as
  // a session using the camera.
  void setPreviewHandler(FrameHandler handler) { previewHandler_.install(std::move(handler)); }

 private:
  CameraService(std::shared_ptr<CaptureDevice> device, std::shared_ptr<MainQueue> mainQueue,
                std::shared_ptr<SerialQueue> sessionQueue, std::shared_ptr<SerialQueue> outputQueue);

  // On the device's capture thread: frames that arrive while the previous one is still being
  // delivered are dropped, so no queue of stale frames builds up.
  void frameArrived(CameraFrame frame);
  // On the output queue.
  void captureOutput(const CameraFrame& frame);
  // On the session queue.
  void startSession();

  std::shared_ptr<CaptureDevice> device_;
  std::shared_ptr<MainQueue> mainQueue_;
  std::shared_ptr<SerialQueue> sessionQueue_;
  std::shared_ptr<SerialQueue> outputQueue_;

  Published<CameraPermission> permission_{CameraPermission::notDetermined};
  Published<bool> hasReceivedFrame_{false};
  FrameHandlerSlot frameHandler_;
  FrameHandlerSlot previewHandler_;

  bool configured_ = false;                          // session queue
  std::atomic<bool> didReceiveFrameSinceStart_{false};  // output queue; reset by start()
  std::atomic<bool> isDelivering_{false};
};

}  // namespace nivora
