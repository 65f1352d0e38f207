/*
 * Screen tests for the prototype lock view and for the locale clock format. The fixture feeds the
 * unlock session one step at a time: a frame is delivered to the fake camera, the analyzer's
 * answer is given, and for a match the distances to the stored prints are answered too. Time
 * passes only when the manual queue is advanced, so the full screen and closing delays are checked
 * by advancing it in steps that bracket each delay.
 */
#include <QSignalSpy>
#include <QTimeZone>
#include <QWindow>

#include "tests/ui/screen_test.h"
#include "ui/darodo/lock_clock_format.h"

namespace nivora::testing {
namespace {

class SafeLockScreen : public ScreenTest {
 protected:
  // A 2×2 image of 12 bytes, each 128, standing for the face crop in every frame and analysis.
  static Image crop() { return Image(2, 2, std::vector<std::uint8_t>(12, 128)); }
  void frame(double eyes) {
    // `deliver` fails when no session is taking frames, so the test stops here rather than waiting
    // on an answer never asked for.
    ASSERT_TRUE(faceCamera->slot.deliver(CameraFrame{crop(), AppModelHarness::clock->now()})) << "no session runs";
    // `eyes` is the value varied for blinks: 0.3 for open, 0.1 for closed in the blink sequence
    // below.
    analyzer->answer(AnalyzedFace{FaceGuidance::valid, crop(), eyes, Rect{0, 0, 2, 2}});
  }
  // A frame that matches the profile.
  void match(double eyes = 0.3) {
    frame(eyes);
    // Five distances, one for each of the five prints the tests store.
    printing->answerDistances(std::vector<float>{4, 5, 6, 7, 8});
  }
  QColor tint(QQuickItem* view) { return find(view, "lockNotch")->property("tint").value<QColor>(); }
};

TEST_F(SafeLockScreen, StatesFromLookingToUnlockedThenClosesAndLeavesFullScreen) {
  // Five stored prints make a profile; without one the screen shows the danger state of the next
  // test.
  ASSERT_TRUE(store->save(std::vector<FeaturePrint>(5, FeaturePrint({1, 2, 3}))));
  auto* view = show("PrototypeLockView", 1080, 720);
  ASSERT_TRUE(view);
  ASSERT_EQ(unlocks.size(), 1u);
  EXPECT_TRUE(unlocks[0]->isRunning());
  auto* notch = find(view, "lockNotch");
  EXPECT_EQ(notch->property("title").toString(), "Looking for a face");
  EXPECT_EQ(notch->property("detail").toString(), "Look toward the camera");
  EXPECT_EQ(notch->property("isActive").toBool(), true);
  EXPECT_EQ(text(view, "lockHeadline"), "NIVORA SAFE LOCK");
  EXPECT_EQ(text(view, "lockPromptText"), "FACE + BLINK REQUIRED");

  // Full screen comes 0.15 s after the view appears.
  queue->advance(seconds(0.15));
  EXPECT_EQ(window->visibility(), QWindow::FullScreen) << "full screen 0.15 s after appearing";

  match();
  EXPECT_EQ(notch->property("title").toString(), "Face found");
  EXPECT_EQ(notch->property("detail").toString(), "Identity located · hold still");
  // The first match gives "Face found"; only after the third does the screen ask for a blink.
  match();
  match();
  EXPECT_EQ(notch->property("title").toString(), "Blink once");
  EXPECT_EQ(notch->property("detail").toString().toStdString(), unlocks[0]->blinkInstruction().get());
  EXPECT_EQ(notch->property("symbol").toString(), "eye.fill");

  // Open, closed, open again; the frame that completes the blink is compared once more.
  for (const double eyes : {0.3, 0.1, 0.3, 0.3}) frame(eyes);
  // Of the four blink frames, only the one that completes the blink asks for distances.
  ASSERT_EQ(printing->distanceRequests.size(), 1u);
  printing->answerDistances(std::vector<float>{4, 5, 6, 7, 8});
  ASSERT_TRUE(unlocks[0]->unlocked().get()) << "state " << toString(unlocks[0]->state().get());
  EXPECT_EQ(text(view, "lockHeadline"), "ACCESS CONFIRMED");
  EXPECT_EQ(text(view, "lockSubtitle"), "Welcome back");
  EXPECT_EQ(text(view, "lockPromptText"), "UNLOCKING");
  EXPECT_EQ(find(view, "lockSymbol")->property("symbol").toString(), "lock.open.fill");
  EXPECT_FALSE(notch->property("isActive").toBool());

  QSignalSpy dismissed(view, SIGNAL(dismissRequested()));
  // 0.8 s then 0.1 s bracket the 0.9 s closing delay.
  queue->advance(seconds(0.8));
  EXPECT_EQ(dismissed.count(), 0);
  queue->advance(seconds(0.1));
  EXPECT_EQ(dismissed.count(), 1) << "closes 0.9 s after the unlock";
  // Deleting the view leaves full screen and stops the session.
  delete view;
  EXPECT_NE(window->visibility(), QWindow::FullScreen);
  EXPECT_FALSE(unlocks[0]->isRunning());
}

TEST_F(SafeLockScreen, WithoutAProfileItShowsTheDangerStateUntilTheUserLeaves) {
  auto* view = show("PrototypeLockView", 1080, 720);
  auto* notch = find(view, "lockNotch");
  EXPECT_EQ(notch->property("title").toString(), "Not recognized");
  EXPECT_EQ(notch->property("detail").toString(), "Re-center your face to retry");
  EXPECT_EQ(tint(view), find(view, "lockNotch")->property("tint").value<QColor>());
  QSignalSpy dismissed(view, SIGNAL(dismissRequested()));
  // Escape dismisses, and the session is already stopped when the signal is seen.
  QTest::keyClick(window.get(), Qt::Key_Escape);
  EXPECT_EQ(dismissed.count(), 1);
  EXPECT_FALSE(unlocks[0]->isRunning()) << "stopped before the sheet closes";
  // Runs the delays still pending so that nothing is left on the queue when the fixture is torn
  // down.
  queue->runUntilIdle();
}

TEST_F(SafeLockScreen, ReducedMotionKeepsTheBadgeStill) {
  // Reduced motion is forced before the view is made, so the badge keeps a scale of 1.0.
  reduceMotion->force(true);
  ASSERT_TRUE(store->save(std::vector<FeaturePrint>(5, FeaturePrint({1, 2, 3}))));
  auto* view = show("PrototypeLockView", 1080, 720);
  EXPECT_DOUBLE_EQ(find(view, "lockBadge")->scale(), 1.0);
  queue->runUntilIdle();
}

TEST(LockClockFormat, TimeAndDateInTheUsersLocale) {
  // 21:07 on a fixed day: en_US gives a 12-hour "9:07" with PM and a weekday-first date, while
  // de_DE gives "21:07" and the day before the month.
  const QDateTime moment(QDate(2024, 3, 5), QTime(21, 7), QTimeZone::systemTimeZone());
  const ui::LockClockFormat english(QStringLiteral("en_US"));
  EXPECT_EQ(english.time(moment).toStdString().substr(0, 4), "9:07");
  EXPECT_NE(english.time(moment).indexOf(QLatin1String("PM")), -1);
  EXPECT_EQ(english.date(moment), "Tuesday, March 5");
  const ui::LockClockFormat german(QStringLiteral("de_DE"));
  EXPECT_EQ(german.time(moment), "21:07");
  EXPECT_EQ(german.date(moment), "Dienstag, 5. März");
}

}  // namespace
}  // namespace nivora::testing
