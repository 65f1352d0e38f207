/*
 * Exposes the camera permission values to QML as an enum on a type that QML cannot create. Each
 * value equals the matching CameraPermission value.
 */
#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include "camera/camera_permission.h"

namespace nivora::ui {

// The camera permission as QML names it: CameraAccess.NotDetermined, .Authorized, .Denied,
// .Restricted.
class CameraAccess : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("CameraAccess only names the camera permission values")

 public:
  // Since each value is defined from its CameraPermission counterpart, fromPermission is a plain
  // cast.
  enum Permission {
    NotDetermined = static_cast<int>(CameraPermission::notDetermined),
    Authorized = static_cast<int>(CameraPermission::authorized),
    Denied = static_cast<int>(CameraPermission::denied),
    Restricted = static_cast<int>(CameraPermission::restricted),
  };
  Q_ENUM(Permission)

  static Permission fromPermission(CameraPermission permission) { return static_cast<Permission>(permission); }
};

}  // namespace nivora::ui
