#pragma once

#include "camera/frame_handler_slot.h"

namespace nivora {

// What the protection controller needs of the camera: whether a session is using it, and a way
// to end that session's use when a gate goes away.
class CameraControl {
 public:
  virtual ~CameraControl() = default;
  virtual bool hasFrameHandler() const = 0;
  virtual void setFrameHandler(FrameHandler handler) = 0;
  virtual void removeFrameHandler() = 0;
  // Asks for the camera permission where it is not yet known, and starts the camera when it is
  // granted.
  virtual void requestAndStart() = 0;
  // Asks the capture session to stop; returns at once.
  virtual void stop() = 0;
};

}  // namespace nivora
