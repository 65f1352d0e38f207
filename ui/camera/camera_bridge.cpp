/*
 * Adapts a CameraService for QML: permission and frame-arrival state become notifying properties,
 * two operations are invokable, and the preview handler is routed to a single attached
 * FrameMailbox.
 */
#include "ui/camera/camera_bridge.h"

#include "ui/camera/camera_preview_item.h"

namespace nivora::ui {

// Each published property starts from the service's current value with a callback that emits its
// signal; the permission one also converts to the CameraAccess integer.
CameraBridge::CameraBridge(std::shared_ptr<CameraService> camera, QObject* parent)
    : QObject(parent),
      camera_(std::move(camera)),
      permission_(camera_->permission(), [this] { Q_EMIT permissionChanged(); },
                  [](const CameraPermission& value) { return static_cast<int>(CameraAccess::fromPermission(value)); }),
      hasReceivedFrame_(camera_->hasReceivedFrame(), [this] { Q_EMIT hasReceivedFrameChanged(); }) {}

CameraBridge::~CameraBridge() {
  // The handler is cleared only while a mailbox is still attached.
  if (previewMailbox_.lock()) camera_->setPreviewHandler(nullptr);
}

void CameraBridge::refreshPermission() { camera_->refreshPermission(); }

void CameraBridge::requestAndStart() { camera_->requestAndStart(); }

void CameraBridge::attachPreview(const std::shared_ptr<FrameMailbox>& mailbox) {
  previewMailbox_ = mailbox;
  std::weak_ptr<FrameMailbox> weak = mailbox;
  // The handler captures only a weak pointer, so it does not keep the mailbox alive; empty frames
  // are skipped.
  camera_->setPreviewHandler([weak](const CameraFrame& frame) {
    if (!frame.image || frame.image->isEmpty()) return;
    if (auto target = weak.lock()) target->put(*frame.image);
  });
}

void CameraBridge::detachPreview(const std::shared_ptr<FrameMailbox>& mailbox) {
  // A detach from a mailbox that was since replaced does nothing, so it cannot remove a newer
  // preview's handler.
  if (previewMailbox_.lock() != mailbox) return;
  previewMailbox_.reset();
  camera_->setPreviewHandler(nullptr);
}

}  // namespace nivora::ui
