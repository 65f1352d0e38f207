/*
 * Turns a camera specification into a V4L2 node or a video file, and delivers its frames,
 * converted to RGB, to a sink on a background thread. configure opens the source and stores the
 * sink. startRunning launches captureLoop with its own shared_ptr to the Capture state, and
 * stopRunning clears running, wakes the loop and joins it. Capture's mutex guards running and the
 * video handle, and its condition variable lets a stop cut short any wait in the loop.
 */
#include "platform/linux/opencv_capture_device.h"

#include <fcntl.h>
#include <linux/videodev2.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <opencv2/imgproc.hpp>
#include <opencv2/videoio.hpp>

namespace nivora {

namespace fs = std::filesystem;

namespace {

constexpr int maximumDeviceIndex = 64;

bool isCaptureDevice(const fs::path& node) {
  const int descriptor = ::open(node.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  // A node that exists but is refused for lack of permission still counts, so authorizationStatus
  // can report it as denied instead of the search skipping it.
  if (descriptor < 0) return errno == EACCES || errno == EPERM;  // unreadable, but a device all the same
  v4l2_capability capability{};
  // When the driver sets V4L2_CAP_DEVICE_CAPS, device_caps describes this node alone; otherwise
  // the whole device's capabilities are used. Nodes without VIDEO_CAPTURE, such as metadata nodes,
  // are rejected.
  const bool capture = ::ioctl(descriptor, VIDIOC_QUERYCAP, &capability) == 0 &&
                       ((capability.capabilities & V4L2_CAP_DEVICE_CAPS) ? capability.device_caps
                                                                         : capability.capabilities) &
                           V4L2_CAP_VIDEO_CAPTURE;
  ::close(descriptor);
  return capture;
}

bool isAllDigits(const std::string& text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

bool isCharacterDevice(const fs::path& path) {
  std::error_code error;
  return fs::is_character_file(path, error);
}

}  // namespace

std::string CameraSource::fromEnvironment() {
  const char* value = std::getenv("NIVORA_CAMERA");
  return value ? value : "";
}

std::optional<CameraSource> CameraSource::resolve(const std::string& specification) {
  if (specification.empty()) {
    for (int index = 0; index < maximumDeviceIndex; ++index) {
      const fs::path node = "/dev/video" + std::to_string(index);
      if (isCharacterDevice(node) && isCaptureDevice(node)) return CameraSource{Kind::device, node};
    }
    return std::nullopt;
  }
  if (isAllDigits(specification)) {
    // More than three digits, beyond /dev/video999, is refused. A numbered node is checked only
    // for being a character device, not for capture capability.
    if (specification.size() > 3) return std::nullopt;
    const fs::path node = "/dev/video" + specification;
    if (!isCharacterDevice(node)) return std::nullopt;
    return CameraSource{Kind::device, node};
  }
  const fs::path path(specification);
  std::error_code error;
  if (!fs::exists(path, error)) return std::nullopt;
  return CameraSource{isCharacterDevice(path) ? Kind::device : Kind::videoFile, path};
}

OpenCvCaptureDevice::OpenCvCaptureDevice(std::string specification)
    : specification_(std::move(specification)), capture_(std::make_shared<Capture>()) {
  capture_->source = CameraSource::resolve(specification_);
}

OpenCvCaptureDevice::~OpenCvCaptureDevice() { stopRunning(); }

VideoAuthorizationStatus OpenCvCaptureDevice::authorizationStatus() const {
  const auto& source = capture_->source;
  if (!source) return VideoAuthorizationStatus::authorized;  // no camera: nothing refused
  // A device is opened read-write, so both permissions are checked; a file needs only reading.
  const int mode = source->kind == CameraSource::Kind::device ? (R_OK | W_OK) : R_OK;
  if (::access(source->path.c_str(), mode) == 0) return VideoAuthorizationStatus::authorized;
  // Only permission errors and a read-only file system mean refusal. Any other failure, such as a
  // node that vanished, reports authorized and leaves the failure to the open.
  return errno == EACCES || errno == EPERM || errno == EROFS ? VideoAuthorizationStatus::denied
                                                             : VideoAuthorizationStatus::authorized;
}

void OpenCvCaptureDevice::requestAccess(std::function<void(bool granted)> completion) {
  // The system asks nobody: access is what the device's permissions say.
  completion(authorizationStatus() == VideoAuthorizationStatus::authorized);
}

bool OpenCvCaptureDevice::Capture::open() {
  if (!source) return false;
  video = std::make_unique<cv::VideoCapture>();
  const std::string path = source->path.string();
  if (source->kind == CameraSource::Kind::device) {
    if (!video->open(path, cv::CAP_V4L2)) return false;
    video->set(cv::CAP_PROP_FRAME_WIDTH, requestedWidth);
    video->set(cv::CAP_PROP_FRAME_HEIGHT, requestedHeight);
    video->set(cv::CAP_PROP_BUFFERSIZE, 1);  // late frames are dropped, not queued
    return true;
  }
  return video->open(path, cv::CAP_FFMPEG) || video->open(path, cv::CAP_ANY);
}

bool OpenCvCaptureDevice::configure(FrameSink sink) {
  std::lock_guard lock(capture_->mutex);
  if (!capture_->open()) {
    capture_->video.reset();
    return false;
  }
  capture_->sink = std::move(sink);
  return true;
}

bool OpenCvCaptureDevice::isRunning() const {
  std::lock_guard lock(capture_->mutex);
  return capture_->running;
}

void OpenCvCaptureDevice::startRunning() {
  std::lock_guard lock(capture_->mutex);
  if (capture_->running || !capture_->sink) return;
  if (!capture_->video || !capture_->video->isOpened()) {
    if (!capture_->open()) return;
  }
  capture_->running = true;
  if (thread_.joinable()) thread_.join();  // a loop that ended on its own
  thread_ = std::thread([capture = capture_] { captureLoop(capture); });
}

void OpenCvCaptureDevice::stopRunning() {
  {
    std::lock_guard lock(capture_->mutex);
    capture_->running = false;
  }
  capture_->wake.notify_all();
  if (!thread_.joinable()) return;
  // A thread cannot join itself, so a stop called from inside the sink detaches instead; the
  // thread keeps Capture alive through its own shared_ptr.
  if (thread_.get_id() == std::this_thread::get_id()) {
    thread_.detach();  // stopped from a frame consumer: the loop ends when the consumer returns
    return;
  }
  thread_.join();
}

void OpenCvCaptureDevice::captureLoop(const std::shared_ptr<Capture>& capture) {
  auto& video = *capture->video;
  const bool isFile = capture->source->kind == CameraSource::Kind::videoFile;
  double framesPerSecond = isFile ? video.get(cv::CAP_PROP_FPS) : 0;
  // A camera's rate is never read. A file reporting no rate or an implausible one (0, NaN, 1000 or
  // more) falls back to 25 frames a second, which is a 40 ms interval.
  if (!(framesPerSecond > 0 && framesPerSecond < 1000)) framesPerSecond = 25;
  const auto frameInterval = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
      std::chrono::duration<double>(1.0 / framesPerSecond));
  auto nextFrameAt = std::chrono::steady_clock::now();
  int consecutiveFailures = 0;
  const auto stopped = [&] { return !capture->running; };

  cv::Mat bgr;
  for (;;) {
    {
      std::unique_lock lock(capture->mutex);
      // A recorded clip plays at its own rate, not as fast as it decodes.
      if (isFile ? capture->wake.wait_until(lock, nextFrameAt, stopped) : stopped()) break;
    }
    if (!video.read(bgr) || bgr.empty()) {
      ++consecutiveFailures;
      if (isFile) video.set(cv::CAP_PROP_POS_FRAMES, 0);  // loop the clip
      // A clip that reached its end fails once and is rewound, then read again at once. A second
      // failure in a row falls through to the back-off below.
      if (isFile && consecutiveFailures == 1) continue;
      // A source that stopped delivering (unplugged, taken by another program): try again later
      // rather than spinning.
      std::unique_lock lock(capture->mutex);
      // The back-off grows by 200 ms per consecutive failure and is capped at 2 s: the third
      // failure waits 600 ms, the tenth and later ones 2000 ms. A stop ends the wait at once.
      if (capture->wake.wait_for(lock, std::chrono::milliseconds(200) * std::min(consecutiveFailures, 10), stopped)) {
        break;
      }
      continue;
    }
    consecutiveFailures = 0;
    nextFrameAt += frameInterval;
    // If decoding or the sink fell behind, the schedule restarts from now instead of sending a
    // burst of frames to catch up.
    if (const auto now = std::chrono::steady_clock::now(); nextFrameAt < now) nextFrameAt = now;

    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(bgr.cols) * bgr.rows * 3);
    cv::Mat rgbView(bgr.rows, bgr.cols, CV_8UC3, rgb.data());
    const int conversion = bgr.channels() == 1   ? cv::COLOR_GRAY2RGB
                           : bgr.channels() == 4 ? cv::COLOR_BGRA2RGB
                                                 : cv::COLOR_BGR2RGB;
    cv::cvtColor(bgr, rgbView, conversion);
    // The sink runs on this thread with the mutex released, so it may call stopRunning.
    capture->sink(CameraFrame{Image(bgr.cols, bgr.rows, std::move(rgb)), std::chrono::steady_clock::now()});
  }
  // Release the device so that its light goes off; the next start opens it again.
  std::lock_guard lock(capture->mutex);
  // The device is released only while still stopped; a start that came in meanwhile keeps the
  // handle open.
  if (!capture->running) capture->video->release();
}

}  // namespace nivora
