#include <QImage>
#include <QQuickItem>
#include <QTest>

#include "camera/camera_service.h"
#include "support/serial_queue.h"
#include "tests/doubles/fake_capture_device.h"
#include "tests/ui/gui_test.h"
#include "ui/camera/camera_bridge.h"
#include "ui/camera/camera_preview_item.h"

namespace nivora::testing {
namespace {

// A camera service over a device the test drives, with real serial queues, and the GUI thread's
// main queue, so frames travel the way they do in the program.
class CameraPreview : public QmlTest {
 protected:
  CameraPreview() {
    device->status = VideoAuthorizationStatus::notDetermined;
    camera = CameraService::create(device, ui::guiMainQueue(), std::make_shared<ThreadSerialQueue>("session"),
                                   std::make_shared<ThreadSerialQueue>("output"));
    bridge = std::make_unique<ui::CameraBridge>(camera);
  }
  ~CameraPreview() override {
    for (auto* child : window->contentItem()->childItems()) delete child;
    bridge.reset();
  }

  // A frame whose left half is red and right half blue.
  static CameraFrame splitFrame(int width, int height) {
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width * height * 3));
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        auto* pixel = &pixels[static_cast<std::size_t>((y * width + x) * 3)];
        pixel[0] = x < width / 2 ? 255 : 0;
        pixel[2] = x < width / 2 ? 0 : 255;
      }
    }
    return {Image(width, height, std::move(pixels)), std::chrono::steady_clock::now()};
  }

  // A preview item with the given geometry, attached to the camera once access is granted.
  ui::CameraPreviewItem* authorizedPreview(const QString& geometry) {
    device->status = VideoAuthorizationStatus::authorized;
    camera->refreshPermission();
    auto* item = qobject_cast<ui::CameraPreviewItem*>(create("import Nivora\nCameraPreviewItem { " + geometry + " }"));
    if (item) item->setCamera(bridge.get());
    return item;
  }

  std::shared_ptr<FakeCaptureDevice> device = std::make_shared<FakeCaptureDevice>();
  std::shared_ptr<CameraService> camera;
  std::unique_ptr<ui::CameraBridge> bridge;
};

TEST_F(CameraPreview, BridgePublishesThePermissionAndFrameArrival) {
  EXPECT_EQ(bridge->permission(), 0);
  int permissionChanges = 0;
  QObject::connect(bridge.get(), &ui::CameraBridge::permissionChanged, [&] { ++permissionChanges; });
  bridge->requestAndStart();
  device->answer(true);
  EXPECT_TRUE(QTest::qWaitFor([&] { return bridge->permission() == 1; }, 20000)) << "authorized";
  EXPECT_EQ(permissionChanges, 1);
  ASSERT_TRUE(QTest::qWaitFor([&] { return device->running; }, 20000));
  device->deliver(splitFrame(64, 48));
  EXPECT_TRUE(QTest::qWaitFor([&] { return bridge->hasReceivedFrame(); }, 20000));
}

TEST_F(CameraPreview, ShowsTheNewestFrameMirroredAndFillingTheItem) {
  auto* item = authorizedPreview("x: 100; y: 100; width: 400; height: 200");
  ASSERT_TRUE(item);
  camera->start();
  ASSERT_TRUE(QTest::qWaitFor([&] { return device->running; }, 20000));

  device->deliver(splitFrame(160, 120));
  ASSERT_TRUE(QTest::qWaitFor([&] { return item->hasFrame(); }, 20000));
  settle();
  const QImage shot = window->grabWindow();
  const double ratio = window->devicePixelRatio();
  const auto at = [&](int x, int y) { return shot.pixelColor(QPoint(int((100 + x) * ratio), int((100 + y) * ratio))); };
  // Mirrored: the frame's red left half shows on the right.
  EXPECT_GT(at(20, 100).blue(), 200);
  EXPECT_LT(at(20, 100).red(), 50);
  EXPECT_GT(at(380, 100).red(), 200);
  // Filled: the item is covered edge to edge, the frame's top and bottom cut away.
  EXPECT_GT(at(2, 2).blue(), 200);
  EXPECT_GT(at(397, 197).red(), 200);
  EXPECT_EQ(window->grabWindow().pixelColor(QPoint(int(99 * ratio), int(150 * ratio))), QColor(Qt::black))
      << "nothing outside the item";
}

TEST_F(CameraPreview, DoesNotPileUpFramesTheGuiThreadHasNotTaken) {
  auto* item = authorizedPreview("width: 160; height: 120");
  ASSERT_TRUE(item);
  // Frames put straight into the mailbox, as the camera's queue does, while the GUI thread is busy.
  for (int i = 0; i < 50; ++i) item->mailbox()->put(*splitFrame(16, 12).image);
  EXPECT_TRUE(QTest::qWaitFor([&] { return item->hasFrame(); }, 20000));
  QTest::qWait(20);
  EXPECT_EQ(item->framesShown(), 1) << "one wake, one frame taken: the 49 older ones were replaced";
}

TEST_F(CameraPreview, StopsReceivingOnceDetachedOrGone) {
  auto* item = authorizedPreview("width: 160; height: 120");
  ASSERT_TRUE(item);
  camera->start();
  ASSERT_TRUE(QTest::qWaitFor([&] { return device->running; }, 20000));
  delete item;
  // The preview handler no longer reaches the deleted item.
  device->deliver(splitFrame(16, 12));
  ASSERT_TRUE(QTest::qWaitFor([&] { return bridge->hasReceivedFrame(); }, 20000));
  QTest::qWait(20);
  EXPECT_FALSE(camera->hasFrameHandler()) << "the preview never counts as a session using the camera";
}

}  // namespace
}  // namespace nivora::testing
