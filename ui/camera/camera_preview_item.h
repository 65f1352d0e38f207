#pragma once

#include <QImage>
#include <QPointer>
#include <QQuickItem>
#include <QRectF>
#include <QSizeF>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "platform/image.h"
#include "ui/camera/camera_bridge.h"

namespace nivora::ui {


// Hands the newest camera image from the camera's output queue to the GUI thread. It holds one
// image at most: a newer one replaces one not yet taken, and the GUI thread is woken at most
// once until it takes the image. Images share their pixels, so nothing is copied on the way.
class FrameMailbox {
 public:
  // `wake` is called with the lock held, from the putting thread; it must only post.
  explicit FrameMailbox(std::function<void()> wake) : wake_(std::move(wake)) {}

  void put(Image image);
  std::optional<Image> take();
  // After close, put does nothing and wake is never called again.
  void close();

 private:
  std::mutex mutex_;
  std::function<void()> wake_;
  std::optional<Image> latest_;
  bool wakePending_ = false;
  bool closed_ = false;
};

// The part of an image shown when it fills a target of another shape (centred, cut at the
// sides or at the top and bottom), in image pixels.
QRectF aspectFillSourceRect(QSizeF image, QSizeF target);

// The live camera image, mirrored like a mirror and filling the item (aspect fill).
class CameraPreviewItem : public QQuickItem {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(nivora::ui::CameraBridge* camera READ camera WRITE setCamera NOTIFY cameraChanged)
  Q_PROPERTY(bool mirrored READ mirrored WRITE setMirrored NOTIFY mirroredChanged)
  Q_PROPERTY(bool hasFrame READ hasFrame NOTIFY hasFrameChanged)
  Q_PROPERTY(int framesShown READ framesShown NOTIFY framesShownChanged)

 public:
  explicit CameraPreviewItem(QQuickItem* parent = nullptr);
  ~CameraPreviewItem() override;

  CameraBridge* camera() const { return camera_; }
  void setCamera(CameraBridge* camera);
  bool mirrored() const { return mirrored_; }
  void setMirrored(bool mirrored);
  bool hasFrame() const { return !shown_.isNull(); }
  // How many images the item has taken for display (not how many the camera delivered).
  int framesShown() const { return framesShown_; }
  // The image shown now (empty before the first frame).
  QImage currentImage() const { return shown_; }

  // Where the images go; shared with the camera.
  const std::shared_ptr<FrameMailbox>& mailbox() const { return mailbox_; }

 Q_SIGNALS:
  void cameraChanged();
  void mirroredChanged();
  void hasFrameChanged();
  void framesShownChanged();

 protected:
  QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData*) override;

 private:
  Q_INVOKABLE void takeFrame();

  QPointer<CameraBridge> camera_;
  std::shared_ptr<FrameMailbox> mailbox_;
  bool mirrored_ = true;
  Image image_;   // owns the pixels that shown_ refers to
  QImage shown_;
  bool textureDirty_ = false;
  int framesShown_ = 0;
};

}  // namespace nivora::ui
