#pragma once

#include <string_view>

#include "platform/capture_device.h"

namespace nivora {

enum class CameraPermission { notDetermined, authorized, denied, restricted };

// Any status the system may add later is treated as a refusal.
constexpr CameraPermission cameraPermission(VideoAuthorizationStatus status) {
  switch (status) {
    case VideoAuthorizationStatus::notDetermined:
      return CameraPermission::notDetermined;
    case VideoAuthorizationStatus::restricted:
      return CameraPermission::restricted;
    case VideoAuthorizationStatus::denied:
      return CameraPermission::denied;
    case VideoAuthorizationStatus::authorized:
      return CameraPermission::authorized;
  }
  return CameraPermission::denied;
}

}  // namespace nivora
