/*
 * Tests the camera service, which reads the capture device's authorization, asks for access when
 * undecided, configures and starts a capture session, and forwards frames to a frame handler and a
 * preview handler. Work crosses three manual queues. Session work runs on the session queue, frame
 * delivery on the output queue, and published state such as permission and hasReceivedFrame on the
 * main queue. Tests run the queues by hand, and settle loops until all three are empty. The fake
 * device counts configure and start calls and holds a pending access request that the test
 * answers.
 */
#include "camera/camera_service.h"

#include <gtest/gtest.h>

#include "tests/doubles/fake_capture_device.h"
#include "tests/doubles/manual_main_queue.h"
#include "tests/doubles/manual_serial_queue.h"

namespace nivora::testing {
namespace {

class CameraServiceTest : public ::testing::Test {
 protected:
  std::shared_ptr<CameraService> makeService() {
    return CameraService::create(device, mainQueue, sessionQueue, outputQueue);
  }
  // Lets every queue run until nothing is left.
  void settle() {
    // Running one queue can post to another, so the loop repeats until a full pass over the three
    // runs nothing.
    while (sessionQueue->runUntilIdle() + outputQueue->runUntilIdle() + mainQueue->runUntilIdle() > 0) {
    }
  }

  std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
  std::shared_ptr<ManualMainQueue> mainQueue = std::make_shared<ManualMainQueue>(clock);
  std::shared_ptr<ManualSerialQueue> sessionQueue = std::make_shared<ManualSerialQueue>();
  std::shared_ptr<ManualSerialQueue> outputQueue = std::make_shared<ManualSerialQueue>();
  std::shared_ptr<FakeCaptureDevice> device = std::make_shared<FakeCaptureDevice>();
};

TEST_F(CameraServiceTest, PermissionFollowsTheSystemAndUnknownValuesAreRefusals) {
  const std::pair<VideoAuthorizationStatus, CameraPermission> cases[] = {
      {VideoAuthorizationStatus::notDetermined, CameraPermission::notDetermined},
      {VideoAuthorizationStatus::restricted, CameraPermission::restricted},
      {VideoAuthorizationStatus::denied, CameraPermission::denied},
      {VideoAuthorizationStatus::authorized, CameraPermission::authorized},
      {static_cast<VideoAuthorizationStatus>(7), CameraPermission::denied},
  };
  for (const auto& [status, permission] : cases) {
    device->status = status;
    // A new service is made for each case, because the service reads the status when created.
    EXPECT_EQ(makeService()->permission().get(), permission) << static_cast<int>(status);
  }
}

TEST_F(CameraServiceTest, AccessRequestedWhenUndecidedStartsOnlyWhenGranted) {
  for (const bool granted : {true, false}) {
    SCOPED_TRACE(granted ? "granted" : "refused");
    // A fresh device for each pass keeps the previous pass's counts and running state out.
    device = std::make_shared<FakeCaptureDevice>();
    device->status = VideoAuthorizationStatus::notDetermined;
    auto service = makeService();
    service->requestAndStart();
    ASSERT_TRUE(device->pendingRequest);
    device->answer(granted);
    // The device's answer only changes the published permission once the main queue runs.
    EXPECT_EQ(service->permission().get(), CameraPermission::notDetermined) << "published on the main thread";
    settle();
    EXPECT_EQ(service->permission().get(), granted ? CameraPermission::authorized : CameraPermission::denied);
    EXPECT_EQ(device->running, granted);
    // A refused request never configures the session.
    EXPECT_EQ(device->configureCount, granted ? 1 : 0);
  }
}

TEST_F(CameraServiceTest, DecidedPermissionIsRefreshedAndOnlyAuthorizedStarts) {
  const std::pair<VideoAuthorizationStatus, bool> cases[] = {
      {VideoAuthorizationStatus::authorized, true},
      {VideoAuthorizationStatus::denied, false},
      {VideoAuthorizationStatus::restricted, false},
  };
  for (const auto& [status, starts] : cases) {
    device = std::make_shared<FakeCaptureDevice>();
    auto service = makeService();
    // requestAndStart reads the status again instead of using the value read at creation.
    device->status = status;  // changed since the service read it
    service->requestAndStart();
    settle();
    EXPECT_EQ(service->permission().get(), cameraPermission(status));
    EXPECT_EQ(device->running, starts);
    // A decided status never triggers an access request.
    EXPECT_FALSE(device->pendingRequest);
  }
}

TEST_F(CameraServiceTest, ConfiguresOnceStartsOnceAndRestartsWithoutReconfiguring) {
  auto service = makeService();
  service->start();
  // The second start, posted before the first ran, yields no second configure or start.
  service->start();
  settle();
  EXPECT_EQ(device->configureCount, 1);
  EXPECT_EQ(device->startCount, 1);

  service->stop();
  settle();
  EXPECT_FALSE(device->running);
  // A restart starts again without configuring again.
  service->start();
  settle();
  EXPECT_EQ(device->configureCount, 1);
  EXPECT_EQ(device->startCount, 2);
}

TEST_F(CameraServiceTest, WithoutACameraTheSessionStaysStoppedAndTheNextStartTriesAgain) {
  // A failed configuration leaves the session unconfigured, so the next start configures again and
  // the count reaches 2.
  device->configurable = false;
  auto service = makeService();
  service->start();
  settle();
  EXPECT_FALSE(device->running);
  EXPECT_FALSE(service->hasReceivedFrame().get());
  device->configurable = true;
  service->start();
  settle();
  EXPECT_EQ(device->configureCount, 2);
  EXPECT_TRUE(device->running);
}

TEST_F(CameraServiceTest, FirstFrameAfterEachStartIsAnnouncedEvenWithoutAHandler) {
  auto service = makeService();
  service->start();
  settle();
  // The flag stays false after starting until a frame arrives, even with no handler set.
  EXPECT_FALSE(service->hasReceivedFrame().get());
  device->deliver();
  settle();
  EXPECT_TRUE(service->hasReceivedFrame().get());

  // Stopping and starting again resets the flag until the next frame.
  service->stop();
  service->start();
  settle();
  EXPECT_FALSE(service->hasReceivedFrame().get());
  device->deliver();
  settle();
  EXPECT_TRUE(service->hasReceivedFrame().get());
}

TEST_F(CameraServiceTest, FramesReachTheHandlerOnTheOutputQueueAndLateOnesAreDropped) {
  auto service = makeService();
  std::vector<int> widths;
  // Records each frame's width, or 0 for a frame without an image.
  service->setFrameHandler([&](const CameraFrame& frame) { widths.push_back(frame.image ? frame.image->width() : 0); });
  EXPECT_TRUE(service->hasFrameHandler());
  service->start();
  settle();

  device->deliver(CameraFrame{Image(1, 1, {0, 0, 0}), {}});
  // The second frame arrives while the first is still queued and is dropped. The third arrives
  // after the queue ran and gets through, so the widths are 1 and 3.
  device->deliver(CameraFrame{Image(2, 1, {0, 0, 0, 0, 0, 0}), {}});  // arrives while the first is in flight
  EXPECT_TRUE(widths.empty()) << "delivered on the output queue, not the capture thread";
  outputQueue->runUntilIdle();
  device->deliver(CameraFrame{Image(3, 1, std::vector<std::uint8_t>(9)), {}});
  outputQueue->runUntilIdle();
  EXPECT_EQ(widths, (std::vector<int>{1, 3}));

  // After removal, delivered frames reach no handler.
  service->removeFrameHandler();
  EXPECT_FALSE(service->hasFrameHandler());
  device->deliver();
  outputQueue->runUntilIdle();
  EXPECT_EQ(widths.size(), 2u);
}

TEST_F(CameraServiceTest, PreviewSeesFramesWithoutCountingAsASession) {
  auto service = makeService();
  int previewed = 0;
  service->setPreviewHandler([&](const CameraFrame&) { ++previewed; });
  // Setting a preview handler does not count as a frame handler.
  EXPECT_FALSE(service->hasFrameHandler());
  service->start();
  settle();
  device->deliver();
  settle();
  EXPECT_EQ(previewed, 1);
}

TEST_F(CameraServiceTest, WorkQueuedForAReleasedServiceDoesNothing) {
  auto service = makeService();
  service->start();
  // The start was queued before the service was released, and when the queue runs it configures
  // nothing.
  service.reset();
  settle();
  EXPECT_EQ(device->configureCount, 0);
}

}  // namespace
}  // namespace nivora::testing
