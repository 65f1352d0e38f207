#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>
#include <memory>

#include "camera/camera_service.h"
#include "ui/camera/camera_access.h"
#include "ui/support/published_property.h"

namespace nivora::ui {

class FrameMailbox;

// The camera service as QML sees it: its permission and whether frames arrive, its operations,
// and the live preview's frames. Main thread.
class CameraBridge : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("A CameraBridge is made by the program around its camera")
  Q_PROPERTY(int permission READ permission NOTIFY permissionChanged)
  Q_PROPERTY(bool hasReceivedFrame READ hasReceivedFrame NOTIFY hasReceivedFrameChanged)

 public:
  explicit CameraBridge(std::shared_ptr<CameraService> camera, QObject* parent = nullptr);
  ~CameraBridge() override;

  // A CameraAccess::Permission value.
  int permission() const { return permission_.value(); }
  bool hasReceivedFrame() const { return hasReceivedFrame_.value(); }

  Q_INVOKABLE void refreshPermission();
  Q_INVOKABLE void requestAndStart();

  // The preview's frames go to this mailbox (the last one attached), on the camera's output
  // queue, until it is detached.
  void attachPreview(const std::shared_ptr<FrameMailbox>& mailbox);
  void detachPreview(const std::shared_ptr<FrameMailbox>& mailbox);

 Q_SIGNALS:
  void permissionChanged();
  void hasReceivedFrameChanged();

 private:
  std::shared_ptr<CameraService> camera_;
  PublishedProperty<CameraPermission, int> permission_;
  PublishedProperty<bool> hasReceivedFrame_;
  std::weak_ptr<FrameMailbox> previewMailbox_;
};

}  // namespace nivora::ui
