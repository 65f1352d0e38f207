/*
 * Tests CameraPermissionView. The checks cover its symbol and texts for each permission value, and
 * what its button does: request access, or launch the system camera settings through the recorded
 * launcher. They also cover the view switching variant when the permission changes, and the layout
 * of its long body text. SetUp puts an executable script named gnome-control-center at the front
 * of PATH and sets XDG_CURRENT_DESKTOP to GNOME. TearDown restores PATH and unsets that variable
 * before the base teardown.
 */
#include <QDir>
#include <QFile>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "tests/ui/gui_test.h"

namespace nivora::testing {
namespace {

// The desktop is GNOME and its settings program is on PATH (a stand-in file that the recording
// launcher never starts), so the screen's settings button has somewhere to go.
class CameraPermissionScreen : public QmlTest {
 protected:
  // The ASSERTs stop the test at once if the temporary directory or the script file cannot be
  // made.
  void SetUp() override {
    ASSERT_TRUE(bin.isValid());
    QFile settings(bin.filePath("gnome-control-center"));
    ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
    settings.write("#!/bin/sh\nexit 0\n");
    settings.close();
    // The owner execute bit is set so a PATH lookup treats the script as runnable.
    settings.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // The old PATH is saved for TearDown, and the temporary directory is prepended so its script
    // is found first.
    previousPath = qgetenv("PATH");
    qputenv("PATH", bin.path().toUtf8() + ":" + previousPath);
    qputenv("XDG_CURRENT_DESKTOP", "GNOME");
  }
  void TearDown() override {
    qputenv("PATH", previousPath);
    qunsetenv("XDG_CURRENT_DESKTOP");
    QmlTest::TearDown();
  }

  // The QML wrapper counts request signals in its requests property. The fixed 1040×700 size is
  // what the centring check measures against.
  QQuickItem* screen(int permission) {
    auto* item = create(R"(
      import Nivora
      CameraPermissionView {
          property int requests: 0
          width: 1040; height: 700
          onRequest: requests += 1
      })",
                        {{"permission", permission}});
    return item;
  }
  QString text(QQuickItem* root, const char* name) { return find(root, name)->property("text").toString(); }
  // Sends a real mouse click through the window at the button's centre, mapped into scene
  // coordinates.
  void press(QQuickItem* button) {
    QTest::mouseClick(window.get(), Qt::LeftButton, {},
                      button->mapToScene(QPointF(button->width() / 2, button->height() / 2)).toPoint());
  }

  QTemporaryDir bin;
  QByteArray previousPath;
};

// CameraAccess values.
constexpr int notDetermined = 0, denied = 2, restricted = 3;

TEST_F(CameraPermissionScreen, AsksForAccessWhileNotDeterminedAndTheButtonRequestsOncePerPress) {
  auto* item = screen(notDetermined);
  ASSERT_TRUE(item);
  EXPECT_EQ(find(item, "cameraPermissionSymbol")->property("symbol").toString(), "camera.fill");
  EXPECT_EQ(text(item, "cameraPermissionEyebrow"), "CAMERA ACCESS");
  EXPECT_EQ(text(item, "cameraPermissionTitle"), "See you.\nSave nothing.");
  EXPECT_EQ(text(item, "cameraPermissionBody"),
            "Nivora uses the camera to find your face. Frames stay in memory and no photo or video is saved.");
  auto* button = find(item, "cameraPermissionButton");
  EXPECT_EQ(button->property("text").toString(), "ALLOW CAMERA ACCESS");
  EXPECT_EQ(button->width(), 330);
  EXPECT_EQ(text(item, "privacyBadgeText"), "ON-DEVICE PROCESSING");

  // Two presses give two requests, so the button does not fire only once.
  press(button);
  EXPECT_EQ(item->property("requests").toInt(), 1);
  press(button);
  EXPECT_EQ(item->property("requests").toInt(), 2);
  EXPECT_TRUE(launches.empty()) << "no settings program is started";
}

TEST_F(CameraPermissionScreen, SendsToTheSettingsWhenDeniedOrRestricted) {
  for (const int permission : {denied, restricted}) {
    SCOPED_TRACE(permission);
    // launches is cleared for each permission, so the size check counts only this iteration's
    // press.
    launches.clear();
    auto* item = screen(permission);
    ASSERT_TRUE(item);
    EXPECT_EQ(find(item, "cameraPermissionSymbol")->property("symbol").toString(), "camera.slash.fill");
    EXPECT_EQ(text(item, "cameraPermissionEyebrow"), "CAMERA IS OFF");
    EXPECT_EQ(text(item, "cameraPermissionTitle"), "One permission\nneeds your attention.");
    EXPECT_EQ(text(item, "cameraPermissionBody"),
              "Enable camera access for Nivora Darodo in your system settings, then return here to continue.");
    auto* button = find(item, "cameraPermissionButton");
    EXPECT_EQ(button->property("text").toString(), "OPEN PRIVACY SETTINGS");

    press(button);
    EXPECT_EQ(item->property("requests").toInt(), 0) << "does not ask for access";
    ASSERT_EQ(launches.size(), 1u);
    // The program is resolved to the script's full path through PATH, with the single argument
    // "camera".
    EXPECT_EQ(launches[0].program, bin.filePath("gnome-control-center"));
    EXPECT_EQ(launches[0].arguments, QStringList{"camera"});
    delete item;
  }
}

TEST_F(CameraPermissionScreen, SwitchesVariantWhenThePermissionChanges) {
  auto* item = screen(notDetermined);
  ASSERT_TRUE(item);
  // Setting permission after creation updates the texts in place.
  item->setProperty("permission", denied);
  EXPECT_EQ(text(item, "cameraPermissionEyebrow"), "CAMERA IS OFF");
}

TEST_F(CameraPermissionScreen, LongBodyTextWrapsWithin430PointsAndStaysCentred) {
  auto* item = screen(denied);
  ASSERT_TRUE(item);
  auto* body = find(item, "cameraPermissionBody");
  // The body is at most 430 wide and wraps onto more than one line. The panel is at most 560 wide,
  // and its centre lies within 1 of the item's centre at 520.
  EXPECT_LE(body->width(), 430);
  EXPECT_GT(body->property("lineCount").toInt(), 1);
  EXPECT_EQ(body->property("horizontalAlignment").toInt(), int(Qt::AlignHCenter));
  auto* panel = find(item, "cameraPermissionPanel");
  EXPECT_LE(panel->width(), 560);
  EXPECT_NEAR(panel->x() + panel->width() / 2, item->width() / 2, 1) << "the panel is centred";
}

}  // namespace
}  // namespace nivora::testing
