/*
 * Carries camera frames from the camera's output queue to a Qt Quick item and draws them.
 * FrameMailbox keeps only the newest frame under a mutex and wakes the item once per batch.
 * CameraPreviewItem attaches its mailbox to a CameraBridge, takes the frame on its own thread when
 * woken, and keeps it. On the render pass it uploads the frame as a texture, cropped to fill the
 * item and optionally mirrored.
 */
#include "ui/camera/camera_preview_item.h"

#include <QMetaObject>
#include <QQuickWindow>
#include <QSGImageNode>

#include "ui/camera/camera_bridge.h"

namespace nivora::ui {

// A frame not yet taken is replaced, so only the newest survives. Only one wake is outstanding
// until take() runs.
void FrameMailbox::put(Image image) {
  std::lock_guard lock(mutex_);
  if (closed_) return;
  latest_ = std::move(image);
  if (!wakePending_) {
    wakePending_ = true;
    wake_();
  }
}

// Clearing wakePending_ lets the next put() wake again.
std::optional<Image> FrameMailbox::take() {
  std::lock_guard lock(mutex_);
  wakePending_ = false;
  return std::exchange(latest_, std::nullopt);
}

void FrameMailbox::close() {
  std::lock_guard lock(mutex_);
  closed_ = true;
  latest_.reset();
}

// Example: a 1280x720 image in a 400x400 item has aspects 1.78 over 1.0, so width = 720 × 1.0 =
// 720 and the result is (280, 0, 720, 720).
QRectF aspectFillSourceRect(QSizeF image, QSizeF target) {
  // With either size empty, the whole image is used.
  if (image.isEmpty() || target.isEmpty()) return QRectF(QPointF(0, 0), image);
  const double imageAspect = image.width() / image.height();
  const double targetAspect = target.width() / target.height();
  if (imageAspect > targetAspect) {
    const double width = image.height() * targetAspect;
    return QRectF((image.width() - width) / 2, 0, width, image.height());
  }
  const double height = image.width() / targetAspect;
  return QRectF(0, (image.height() - height) / 2, image.width(), height);
}

CameraPreviewItem::CameraPreviewItem(QQuickItem* parent) : QQuickItem(parent) {
  setFlag(ItemHasContents, true);
  // The mailbox wakes the item by posting to it; the lock it holds while posting and close()
  // in the destructor make sure nothing is posted to an item that is gone.
  mailbox_ = std::make_shared<FrameMailbox>(
      [this] { QMetaObject::invokeMethod(this, "takeFrame", Qt::QueuedConnection); });
}

CameraPreviewItem::~CameraPreviewItem() {
  mailbox_->close();
  if (camera_) camera_->detachPreview(mailbox_);
}

void CameraPreviewItem::setCamera(CameraBridge* camera) {
  if (camera == camera_) return;
  if (camera_) camera_->detachPreview(mailbox_);
  camera_ = camera;
  if (camera_) camera_->attachPreview(mailbox_);
  Q_EMIT cameraChanged();
}

void CameraPreviewItem::setMirrored(bool mirrored) {
  if (mirrored == mirrored_) return;
  mirrored_ = mirrored;
  Q_EMIT mirroredChanged();
  update();
}

void CameraPreviewItem::takeFrame() {
  auto image = mailbox_->take();
  if (!image) return;
  // hasFrameChanged fires only for the first frame.
  const bool first = shown_.isNull();
  image_ = std::move(*image);
  // The QImage points into image_'s pixels without copying, reading rows of width × 3 bytes;
  // image_ is kept as a member so those pixels stay valid.
  shown_ = QImage(image_.data(), image_.width(), image_.height(), image_.width() * 3, QImage::Format_RGB888);
  textureDirty_ = true;
  ++framesShown_;
  update();
  if (first) Q_EMIT hasFrameChanged();
  Q_EMIT framesShownChanged();
}

QSGNode* CameraPreviewItem::updatePaintNode(QSGNode* old, UpdatePaintNodeData*) {
  auto* node = static_cast<QSGImageNode*>(old);
  // With no frame or a zero size, the node is deleted and nothing is drawn.
  if (shown_.isNull() || width() <= 0 || height() <= 0) {
    delete node;
    return nullptr;
  }
  if (!node) {
    node = window()->createImageNode();
    node->setOwnsTexture(true);
    node->setFiltering(QSGTexture::Linear);
    textureDirty_ = true;
  }
  if (textureDirty_) {
    // The texture takes its own copy of the pixels; the camera's buffer is not kept by the scene.
    node->setTexture(window()->createTextureFromImage(shown_));
    textureDirty_ = false;
  }
  // The mirroring and crop are set again on each pass, so size and mirror changes take effect
  // without a new texture.
  node->setTextureCoordinatesTransform(mirrored_ ? QSGImageNode::MirrorHorizontally : QSGImageNode::NoTransform);
  node->setRect(boundingRect());
  node->setSourceRect(aspectFillSourceRect(shown_.size(), size()));
  return node;
}

}  // namespace nivora::ui
