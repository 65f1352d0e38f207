/*
 * Tests for the OpenCV camera device on real files: how a source string resolves, what permission
 * and configure report for missing, unreadable or undecodable sources, and how a recorded clip
 * plays, loops and restarts. Each playback test configures the device with a FrameCollector's sink
 * before startRunning, waits for a frame count, then calls stopRunning. Frames arrive on the
 * capture thread, so the collector guards them with a mutex.
 */
#include "platform/linux/opencv_capture_device.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <condition_variable>
#include <fstream>
#include <mutex>
#include <opencv2/videoio.hpp>

#include "tests/doubles/faces.h"
#include "tests/doubles/temporary_directory.h"

namespace nivora::testing {
namespace {

namespace fs = std::filesystem;

// Collects frames from the capture thread; tests wait for a number of them with a generous
// deadline (the deadline only bounds a failing run).
class FrameCollector {
 public:
  // The sink captures this, so the collector must outlive every call the capture thread makes into
  // it; each frame is appended under the lock and wakes every waiter.
  CaptureDevice::FrameSink sink() {
    return [this](CameraFrame frame) {
      std::lock_guard lock(mutex_);
      frames_.push_back(std::move(frame));
      arrived_.notify_all();
    };
  }
  bool waitFor(std::size_t count) {
    std::unique_lock lock(mutex_);
    // Returns false when 20 seconds pass with fewer than count frames, which the callers turn into
    // a failed assertion.
    return arrived_.wait_for(lock, std::chrono::seconds(20), [&] { return frames_.size() >= count; });
  }
  std::vector<CameraFrame> frames() {
    std::lock_guard lock(mutex_);
    return frames_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::vector<CameraFrame> frames_;
};

TEST(CameraSource, ResolvesNumbersPathsAndMissingSources) {
  TemporaryDirectory folder;
  const fs::path clip = folder.path() / "clip.avi";
  std::ofstream(clip) << "x";
  const auto file = CameraSource::resolve(clip.string());
  ASSERT_TRUE(file);
  EXPECT_EQ(file->kind, CameraSource::Kind::videoFile);
  EXPECT_EQ(file->path, clip);

  // An existing file resolves to a video file, but a missing path does not resolve at all.
  EXPECT_FALSE(CameraSource::resolve((folder.path() / "missing.mpg").string()));
  EXPECT_FALSE(CameraSource::resolve("63"));  // no such device node here
  EXPECT_FALSE(CameraSource::resolve("00000000000000000001"));
  // An existing path such as /dev/null resolves as a device even though it is no camera.
  const auto null = CameraSource::resolve("/dev/null");
  ASSERT_TRUE(null);
  EXPECT_EQ(null->kind, CameraSource::Kind::device);
}

TEST(OpenCvCaptureDevice, PermissionIsWhatTheSourceAllows) {
  TemporaryDirectory folder;
  const fs::path clip = folder.path() / "clip.mpg";
  std::ofstream(clip) << "x";
  EXPECT_EQ(OpenCvCaptureDevice(clip.string()).authorizationStatus(), VideoAuthorizationStatus::authorized);
  // A missing path still reports authorized; its absence is left for configure to report.
  EXPECT_EQ(OpenCvCaptureDevice((folder.path() / "missing").string()).authorizationStatus(),
            VideoAuthorizationStatus::authorized);
  // Root bypasses file mode bits, so the denied check is only meaningful for other users.
  if (::geteuid() != 0) {
    ::chmod(clip.c_str(), 0);
    EXPECT_EQ(OpenCvCaptureDevice(clip.string()).authorizationStatus(), VideoAuthorizationStatus::denied);
  }
}

TEST(OpenCvCaptureDevice, MissingOrUnreadableSourceStaysUnconfigured) {
  TemporaryDirectory folder;
  const fs::path garbage = folder.path() / "garbage.mpg";
  std::ofstream(garbage) << "not a video";
  for (const auto& source : {(folder.path() / "missing.mpg").string(), garbage.string()}) {
    OpenCvCaptureDevice device(source);
    FrameCollector collector;
    // configure fails both for a missing file and for one holding no decodable video, and a later
    // startRunning must not start running.
    EXPECT_FALSE(device.configure(collector.sink())) << source;
    device.startRunning();
    EXPECT_FALSE(device.isRunning());
  }
}

TEST(OpenCvCaptureDevice, PlaysTheRecordedBlinkClipAsRgbFrames) {
  const auto clip = facesDirectory() / "video" / "grid_s2_swwp2s.mpg";
  ASSERT_TRUE(fs::exists(clip)) << clip;
  OpenCvCaptureDevice device(clip.string());
  FrameCollector collector;
  ASSERT_TRUE(device.configure(collector.sink()));
  device.startRunning();
  EXPECT_TRUE(device.isRunning());
  ASSERT_TRUE(collector.waitFor(5));
  device.stopRunning();
  EXPECT_FALSE(device.isRunning());
  // Counted right after stopRunning returns; the last check compares against it to catch a frame
  // the capture thread delivers late.
  const auto stoppedAt = collector.frames().size();

  const auto frames = collector.frames();
  for (const auto& frame : frames) {
    ASSERT_TRUE(frame.image);
    EXPECT_EQ(frame.image->width(), 360);
    EXPECT_EQ(frame.image->height(), 288);
    EXPECT_EQ(frame.image->byteCount(), 360u * 288 * 3);
  }
  EXPECT_EQ(collector.frames().size(), stoppedAt) << "no frame after stop returned";
}

// A three-frame clip (red, green, blue) at a high rate loops: the colours come round again.
TEST(OpenCvCaptureDevice, RecordedClipLoopsAndRestartsAfterStop) {
  TemporaryDirectory folder;
  const fs::path clip = folder.path() / "colours.avi";
  {
    // At 200 frames a second the three frames loop quickly; the writer lives in its own block so
    // the file is closed and complete before the device opens it.
    cv::VideoWriter writer(clip.string(), cv::CAP_OPENCV_MJPEG, cv::VideoWriter::fourcc('M', 'J', 'P', 'G'), 200,
                           cv::Size(32, 24));
    ASSERT_TRUE(writer.isOpened());
    // Scalars are in OpenCV's BGR order, so these write red, green and blue frames.
    for (const auto& bgr : {cv::Scalar(0, 0, 255), cv::Scalar(0, 255, 0), cv::Scalar(255, 0, 0)}) {
      writer.write(cv::Mat(24, 32, CV_8UC3, bgr));
    }
  }
  OpenCvCaptureDevice device(clip.string());
  FrameCollector collector;
  ASSERT_TRUE(device.configure(collector.sink()));
  device.startRunning();
  // Seven frames need more than two passes through a three-frame clip, so they only arrive if
  // playback loops.
  ASSERT_TRUE(collector.waitFor(7));
  device.stopRunning();

  std::string colours;
  for (const auto& frame : collector.frames()) {
    const auto* pixel = frame.image->pixel(16, 12);
    // Frames arrive as RGB, so channel 0 is red; the centre pixel is classified by whichever
    // channel is above 128.
    colours += pixel[0] > 128 ? 'r' : pixel[1] > 128 ? 'g' : pixel[2] > 128 ? 'b' : '?';
  }
  EXPECT_EQ(colours.substr(0, 7), "rgbrgbr");

  device.startRunning();  // the device was released at stop and opens again
  // Two frames beyond those already counted show that playback resumed after the restart.
  ASSERT_TRUE(collector.waitFor(colours.size() + 2));
  device.stopRunning();
}

}  // namespace
}  // namespace nivora::testing
