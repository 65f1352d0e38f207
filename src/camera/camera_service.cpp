/*
 * Runs one capture device across three queues. Permission and the published flags change on the
 * main queue; configuring, starting and stopping happen on the session queue; frames are delivered
 * on the output queue. requestAndStart resolves the permission, start resets first-frame tracking
 * and starts the session, and each device frame is forwarded to the preview and frame handler
 * slots, with frames dropped while another is being delivered. Every queued block and the device's
 * frame callback hold only a weak reference, so work that arrives after the service is released is
 * skipped.
 */
#include "camera/camera_service.h"

namespace nivora {

std::shared_ptr<CameraService> CameraService::create(std::shared_ptr<CaptureDevice> device,
                                                     std::shared_ptr<MainQueue> mainQueue,
                                                     std::shared_ptr<SerialQueue> sessionQueue,
                                                     std::shared_ptr<SerialQueue> outputQueue) {
  auto service = std::shared_ptr<CameraService>(
      new CameraService(std::move(device), std::move(mainQueue), std::move(sessionQueue), std::move(outputQueue)));
  // The permission is read before the service is handed out, so observers first see the device's
  // actual status.
  service->refreshPermission();
  return service;
}

CameraService::CameraService(std::shared_ptr<CaptureDevice> device, std::shared_ptr<MainQueue> mainQueue,
                             std::shared_ptr<SerialQueue> sessionQueue, std::shared_ptr<SerialQueue> outputQueue)
    : device_(std::move(device)),
      mainQueue_(std::move(mainQueue)),
      sessionQueue_(std::move(sessionQueue)),
      outputQueue_(std::move(outputQueue)) {}

void CameraService::refreshPermission() { permission_.set(cameraPermission(device_->authorizationStatus())); }

void CameraService::requestAndStart() {
  // With the status already settled, only an authorized one starts the camera; denied or
  // restricted just refresh the published permission.
  if (device_->authorizationStatus() != VideoAuthorizationStatus::notDetermined) {
    refreshPermission();
    if (permission_.get() == CameraPermission::authorized) start();
    return;
  }
  std::weak_ptr<CameraService> weak = weak_from_this();
  // The granted answer is published through the main queue, while start is called from inside the
  // callback without waiting for that post.
  device_->requestAccess([weak](bool granted) {
    if (auto self = weak.lock()) {
      self->mainQueue_->post([weak, granted] {
        if (auto service = weak.lock()) {
          service->permission_.set(granted ? CameraPermission::authorized : CameraPermission::denied);
        }
      });
      if (granted) self->start();
    }
  });
}

void CameraService::start() {
  // The output queue reads this flag for every frame; an atomic store orders the reset with the
  // frames delivered after it without waiting for that queue.
  didReceiveFrameSinceStart_ = false;
  std::weak_ptr<CameraService> weak = weak_from_this();
  // The published flag is changed only on the main queue.
  mainQueue_->post([weak] {
    if (auto self = weak.lock()) self->hasReceivedFrame_.set(false);
  });
  sessionQueue_->async([weak] {
    if (auto self = weak.lock()) self->startSession();
  });
}

void CameraService::startSession() {
  // Configuration is retried on each start until it succeeds, then never repeated.
  if (!configured_) {
    std::weak_ptr<CameraService> weak = weak_from_this();
    configured_ = device_->configure([weak](CameraFrame frame) {
      if (auto self = weak.lock()) self->frameArrived(std::move(frame));
    });
  }
  // An unconfigured session (no camera, device refused) stays stopped; a later start tries again.
  if (configured_ && !device_->isRunning()) device_->startRunning();
}

void CameraService::stop() {
  std::weak_ptr<CameraService> weak = weak_from_this();
  sessionQueue_->async([weak] {
    if (auto self = weak.lock()) {
      // Stopping a session that never configured, or that is already stopped, does nothing.
      if (self->configured_ && self->device_->isRunning()) self->device_->stopRunning();
    }
  });
}

void CameraService::frameArrived(CameraFrame frame) {
  // exchange sets the flag and returns its previous value in one step, so at most one frame at a
  // time is queued for delivery; the flag is cleared only after both handlers return.
  if (isDelivering_.exchange(true)) return;  // the previous frame is still being delivered
  std::weak_ptr<CameraService> weak = weak_from_this();
  outputQueue_->async([weak, frame = std::move(frame)] {
    if (auto self = weak.lock()) {
      self->captureOutput(frame);
      self->isDelivering_ = false;
    }
  });
}

void CameraService::captureOutput(const CameraFrame& frame) {
  // Only the first frame after a start sees false here, so the main-queue post happens once per
  // start.
  if (!didReceiveFrameSinceStart_.exchange(true)) {
    std::weak_ptr<CameraService> weak = weak_from_this();
    mainQueue_->post([weak] {
      if (auto self = weak.lock()) self->hasReceivedFrame_.set(true);
    });
  }
  // The preview sees each frame before the protection handler; an empty slot simply skips the
  // call.
  previewHandler_.deliver(frame);
  frameHandler_.deliver(frame);
}

}  // namespace nivora
