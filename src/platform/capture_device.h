#pragma once

#include <functional>

#include "platform/camera_frame.h"

namespace nivora {

// The system's answer to whether the program may use the camera. A device may report values
// beyond the four known ones.
enum class VideoAuthorizationStatus : int { notDetermined = 0, restricted = 1, denied = 2, authorized = 3 };

// The camera hardware (or a recorded stand-in) behind the camera service.
class CaptureDevice {
 public:
  using FrameSink = std::function<void(CameraFrame)>;

  virtual ~CaptureDevice() = default;

  virtual VideoAuthorizationStatus authorizationStatus() const = 0;
  // Asks for access; the answer may arrive on any thread.
  virtual void requestAccess(std::function<void(bool granted)> completion) = 0;

  // The session operations, called on the camera's session queue only.
  // Opens the default video device with medium quality and late frames discarded, and arranges
  // for its frames to reach `sink` (on the device's own capture thread). False when there is no
  // camera or it cannot be opened; the device then stays unconfigured.
  virtual bool configure(FrameSink sink) = 0;
  virtual bool isRunning() const = 0;
  virtual void startRunning() = 0;
  virtual void stopRunning() = 0;
};

}  // namespace nivora
