#pragma once

#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "platform/capture_device.h"

namespace cv {
class VideoCapture;
}

namespace nivora {

// Where frames come from: a V4L2 capture device, or a recorded video file that plays at its own
// frame rate and loops.
struct CameraSource {
  enum class Kind { device, videoFile };
  Kind kind = Kind::device;
  std::filesystem::path path;

  // "" → the first V4L2 capture device; a number N → /dev/videoN; otherwise a device node or a video
  // file. No source when no capture device exists.
  static std::optional<CameraSource> resolve(const std::string& specification);
  // The value of NIVORA_CAMERA, or "" when it is not set.
  static std::string fromEnvironment();
};

// The camera through OpenCV's video input. The device is opened when the camera starts and
// released when it stops, so the camera's light is off whenever no session uses it.
class OpenCvCaptureDevice final : public CaptureDevice {
 public:
  explicit OpenCvCaptureDevice(std::string specification);
  ~OpenCvCaptureDevice() override;

  // authorized when the source can be opened, denied when opening is refused for lack of
  // permission (the user is not in the video group); a missing camera is not a refusal.
  VideoAuthorizationStatus authorizationStatus() const override;
  void requestAccess(std::function<void(bool granted)> completion) override;

  bool configure(FrameSink sink) override;
  bool isRunning() const override;
  void startRunning() override;
  void stopRunning() override;

  static constexpr int requestedWidth = 640;
  static constexpr int requestedHeight = 480;

 private:
  // Shared with the capture thread, which may outlive the device object: the last owner of the
  // device can be a frame consumer running on that very thread.
  struct Capture {
    std::optional<CameraSource> source;
    FrameSink sink;
    std::unique_ptr<cv::VideoCapture> video;
    std::mutex mutex;
    std::condition_variable wake;
    bool running = false;

    bool open();
  };
  static void captureLoop(const std::shared_ptr<Capture>& capture);

  std::string specification_;
  std::shared_ptr<Capture> capture_;
  std::thread thread_;
};

}  // namespace nivora
