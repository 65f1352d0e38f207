/*
 * Drives the enrolment screen through its whole flow with test doubles. Frames go into the face
 * camera's slot, and the analyzer and feature-print doubles answer them, while the fixture's clock
 * and queue are moved by hand. The helpers build one usable frame and one accepted sample, which
 * is a one-second clock step, three valid frames and a feature print. The tests then read texts,
 * step rows and properties found by objectName in the shown view. They cover progress per sample,
 * the guide's pulse under Reduce Motion, the camera permission states, and the error alert
 * followed by cancelling.
 */
#include <QSignalSpy>
#include <cmath>

#include "tests/ui/screen_test.h"

namespace nivora::testing {
namespace {

class EnrollmentScreen : public ScreenTest {
 protected:
  // 12 bytes, all of value 128, for a 2×2 image; the analyzer's answers only need some crop to
  // carry.
  static Image crop() { return Image(2, 2, std::vector<std::uint8_t>(12, 128)); }
  void frame(AnalyzedFace analysis) {
    // The frame is stamped with the fake clock's time. If no session listens, deliver returns
    // false and the test stops here. The analyzer is answered only after the frame has gone in.
    ASSERT_TRUE(faceCamera->slot.deliver(CameraFrame{crop(), AppModelHarness::clock->now()})) << "no session runs";
    analyzer->answer(std::move(analysis));
  }
  // A frame the analyzer calls valid, whose rectangle covers the whole 2×2 crop.
  void usableFrame() { frame(AnalyzedFace{FaceGuidance::valid, crop(), 0.3, Rect{0, 0, 2, 2}}); }
  // One accepted sample: three usable frames, then the feature print.
  void takeSample() {
    AppModelHarness::clock->advance(seconds(1));
    for (int i = 0; i < 3; ++i) usableFrame();
    printing->answerFeaturePrint(FeaturePrint({1, 2, 3}));
    // The sample is read from the view only after run() has let the fixture's pending work finish.
    run();
  }
  // The model's camera re-reads the fake device's status, so the next shown view starts from that
  // permission.
  void setPermission(VideoAuthorizationStatus status) {
    captureDevice()->status = status;
    model->camera()->refreshPermission();
  }
  FakeCaptureDevice* captureDevice() { return captureDeviceDouble.get(); }

  // Returns one bool per step row, in tree order. The progress test compares the result with
  // five-entry vectors, so it needs exactly five rows to be found.
  std::vector<bool> stepStates(QQuickItem* view, const char* property) {
    std::vector<bool> states;
    for (auto* row : findAll(view, "stepRow")) states.push_back(row->property(property).toBool());
    return states;
  }
};

// After 0 to 4 samples, the test checks the padded count, the "n of 5" line, which rows are
// complete or current, and the bar width. A fifth sample then completes enrolment and swaps the
// panels.
TEST_F(EnrollmentScreen, ProgressAfterEachSample) {
  auto* view = show("EnrollmentView", 1040, 700);
  ASSERT_TRUE(view);
  ASSERT_EQ(enrollments.size(), 1u);
  EXPECT_TRUE(enrollments[0]->isRunning()) << "started on appearing, camera authorized";
  EXPECT_TRUE(shown(view, "enrollmentWorkspace"));
  EXPECT_FALSE(shown(view, "enrollmentPermission"));
  EXPECT_EQ(text(view, "cameraStatus"), "Starting camera");
  EXPECT_EQ(text(view, "guidanceTitle"), "Looking for a face");
  EXPECT_EQ(text(view, "guidanceDetail"), "Starting the camera…");

  const char* instructions[] = {"Look straight at the camera", "Turn slightly to your left",
                                "Turn slightly to your right", "Look forward with a relaxed expression",
                                "One final straight-ahead sample"};
  auto* bar = find(view, "progressFill");
  // samples stops at 4 so that current[samples] and instructions[samples] stay in range. The fifth
  // sample is taken after the loop, where no step is current.
  for (int samples = 0; samples <= 4; ++samples) {
    SCOPED_TRACE(samples);
    if (samples > 0) takeSample();
    // The count is padded by hand to two digits, so 3 samples read "03".
    EXPECT_EQ(text(view, "sampleCountText"), QStringLiteral("0%1").arg(samples));
    EXPECT_EQ(text(view, "captureLine"),
              QStringLiteral("%1 of 5  ·  %2").arg(samples + 1).arg(QString::fromUtf8(instructions[samples])));
    std::vector<bool> complete(5, false), current(5, false);
    for (int i = 0; i < samples; ++i) complete[i] = true;
    current[samples] = true;
    EXPECT_EQ(stepStates(view, "isComplete"), complete);
    EXPECT_EQ(stepStates(view, "isCurrent"), current);
    // The bar animates, so the test waits until its width is within half a unit of samples/5 of
    // its track. With a 500-wide track and 2 samples, that is 200.
    ASSERT_TRUE(QTest::qWaitFor([&] { return std::abs(bar->width() - bar->parentItem()->width() * samples / 5) < 0.5; }, 20000));
  }
  EXPECT_EQ(text(view, "guidanceTitle"), "Face found");
  EXPECT_EQ(find(view, "faceGuide")->property("isFaceReady").toBool(), true);

  takeSample();
  EXPECT_TRUE(enrollments[0]->isComplete().get());
  EXPECT_EQ(text(view, "sampleCountText"), "05");
  EXPECT_EQ(text(view, "briefStatus"), "Profile ready");
  EXPECT_EQ(text(view, "briefTitle"), "That’s you,\nsecured locally.");
  EXPECT_EQ(stepStates(view, "isComplete"), std::vector<bool>(5, true));
  EXPECT_EQ(stepStates(view, "isCurrent"), std::vector<bool>(5, false));
  EXPECT_TRUE(shown(view, "enrollmentDoneButton"));
  // The panels change with a transition, so the test waits for the completion panel to show and
  // the live panel to hide.
  ASSERT_TRUE(QTest::qWaitFor([&] { return shown(view, "completionPanel") && !shown(view, "livePanel"); }, 20000));
  EXPECT_TRUE(store->load().value().has_value()) << "the profile is in the keyring";
}

// Runs once with motion allowed and once with Reduce Motion forced on, each time on a new view
// that is deleted at the end. The flash comes on with the feature print only when motion is
// allowed.
TEST_F(EnrollmentScreen, EachSamplePulsesTheGuideUnlessMotionIsReduced) {
  for (const bool reduced : {false, true}) {
    SCOPED_TRACE(reduced);
    reduceMotion->force(reduced);
    auto* view = show("EnrollmentView", 1040, 700);
    auto* guide = find(view, "faceGuide");
    AppModelHarness::clock->advance(seconds(1));
    for (int i = 0; i < 3; ++i) usableFrame();
    printing->answerFeaturePrint(FeaturePrint({1, 2, 3}));
    EXPECT_EQ(guide->property("flash").toBool(), !reduced);
    // The pulse ends from the fixture's queue, not from the clock, so advancing the queue 0.22 s
    // must turn the flash off.
    queue->advance(seconds(0.22));
    EXPECT_FALSE(guide->property("flash").toBool()) << "0.22 s later the pulse is over";
    delete view;
  }
}

// Without a decision on access, the permission panel shows and no session runs until its button
// starts one, which starts the camera once. Denied and restricted both offer the settings button,
// and authorized shows the workspace again.
TEST_F(EnrollmentScreen, PermissionVariantsAndTheRequestStartingTheSession) {
  setPermission(VideoAuthorizationStatus::notDetermined);
  auto* view = show("EnrollmentView", 1040, 700);
  EXPECT_TRUE(shown(view, "enrollmentPermission"));
  EXPECT_FALSE(shown(view, "enrollmentWorkspace"));
  EXPECT_FALSE(enrollments[0]->isRunning()) << "not started without access";
  EXPECT_EQ(text(view, "cameraPermissionButton"), "ALLOW CAMERA ACCESS");
  click(view, "cameraPermissionButton");
  EXPECT_TRUE(enrollments[0]->isRunning());
  EXPECT_EQ(faceCamera->startCount, 1) << "the session asks for access through the camera";
  delete view;

  // Each status is set before a fresh view is shown, and that view is deleted before the next
  // status.
  for (const auto status : {VideoAuthorizationStatus::denied, VideoAuthorizationStatus::restricted}) {
    setPermission(status);
    view = show("EnrollmentView", 1040, 700);
    EXPECT_TRUE(shown(view, "enrollmentPermission"));
    EXPECT_EQ(text(view, "cameraPermissionButton"), "OPEN PRIVACY SETTINGS");
    delete view;
  }
  setPermission(VideoAuthorizationStatus::authorized);
  view = show("EnrollmentView", 1040, 700);
  EXPECT_TRUE(shown(view, "enrollmentWorkspace"));
}

// A failed feature print shows the view model's message in the alert, and cancelling the alert
// clears the session's error. Cancelling the screen stops the session and the camera and emits
// dismissRequested once.
TEST_F(EnrollmentScreen, ErrorsShowInTheAlertAndCancelStopsTheCamera) {
  auto* view = show("EnrollmentView", 1040, 700);
  AppModelHarness::clock->advance(seconds(1));
  for (int i = 0; i < 3; ++i) usableFrame();
  EXPECT_EQ(text(view, "guidanceDetail"), "Creating a private representation…");
  printing->answerFeaturePrint(std::unexpected(std::make_error_code(std::errc::io_error)));
  settle();
  auto* alert = find(view, "enrollmentErrorAlert");
  ASSERT_TRUE(alert->isVisible());
  EXPECT_EQ(text(alert, "alertTitle"), "Face enrolment");
  EXPECT_EQ(text(alert, "alertMessage").toStdString(), EnrollmentViewModel::featurePrintFailedMessage);
  click(alert, "alertCancelButton");
  EXPECT_FALSE(alert->isVisible());
  EXPECT_EQ(enrollments[0]->errorMessage().get(), std::nullopt);

  QSignalSpy dismissed(view, SIGNAL(dismissRequested()));
  // Stops are counted from here, so the check only needs the cancel to add at least one.
  const int stopsBefore = faceCamera->stopCount;
  click(view, "enrollmentCancelButton");
  EXPECT_FALSE(enrollments[0]->isRunning());
  EXPECT_GT(faceCamera->stopCount, stopsBefore);
  EXPECT_EQ(dismissed.count(), 1);
}

}  // namespace
}  // namespace nivora::testing
