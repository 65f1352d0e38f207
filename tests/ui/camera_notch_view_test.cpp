/*
 * Tests the QML CameraNotchView, which each test creates through notch() with a default title,
 * detail and symbol. The step tests check when the status dot or the row of step marks is shown,
 * and how many marks are long. Other tests check the size for each style, the upper-case title and
 * dimmed dot, the spinning arc, and the flash pulse. Tests that read final sizes force
 * reduceMotion on first, so values need no waiting. Pulse timing is driven by advancing mainQueue
 * rather than by real time.
 */
#include <QQuickItem>
#include <QTest>

#include "tests/ui/gui_test.h"

namespace nivora::testing {
namespace {

class CameraNotch : public QmlTest {
 protected:
  // Caller properties are merged over the three defaults, and QVariantMap::insert(map) replaces
  // keys that are already present. So notch({{"title", "X"}}) overrides the title but keeps detail
  // and symbol.
  QQuickItem* notch(const QVariantMap& properties = {}) {
    QVariantMap all{{"title", "Darodo Terminal"}, {"detail", "Look toward the camera"}, {"symbol", "face.dashed"}};
    all.insert(properties);
    return create(R"(
      import Nivora
      CameraNotchView {})",
                  all);
  }
  // An absent property gives an invalid QVariant, and toBool() on that is false.
  bool flash(QQuickItem* item) const { return item->property("flash").toBool(); }
};

TEST_F(CameraNotch, ShowsTheDotUnlessBothStepCountsAreGiven) {
  reduceMotion->force(true);  // marks take their final sizes at once
  // The dot is expected when either count is missing. The expected number of marks equals total,
  // and the number of long marks is completed capped at total. For {7, 5} that gives 5 marks, all
  // long; for {1, 0} it gives no dot and no marks.
  struct Case {
    QVariant completed, total;
    bool dot;
    int marks, longMarks;
  };
  for (const auto& c : std::vector<Case>{
           {{}, {}, true, 0, 0},
           {2, {}, true, 0, 0},      // total absent
           {{}, 5, true, 0, 0},      // completed absent
           {0, 5, false, 5, 0},      // none completed: all short
           {3, 5, false, 5, 3},
           {5, 5, false, 5, 5},
           {7, 5, false, 5, 5},      // more completed than marks: all long
           {1, 0, false, 0, 0},      // no marks to show
       }) {
    SCOPED_TRACE(::testing::Message() << c.completed.toString().toStdString() << " of "
                                      << c.total.toString().toStdString());
    QVariantMap properties;
    // A missing count is not set at all, so the view keeps its own default instead of receiving an
    // invalid QVariant.
    if (c.completed.isValid()) properties["completedSteps"] = c.completed;
    if (c.total.isValid()) properties["totalSteps"] = c.total;
    auto* item = notch(properties);
    ASSERT_TRUE(item);
    EXPECT_EQ(find(item, "notchStatusDot")->isVisible(), c.dot);
    EXPECT_EQ(find(item, "notchSteps")->isVisible(), !c.dot);
    const auto marks = findAll(item, "notchStep");
    // ASSERT rather than EXPECT, so the width checks below never run over a mark set of the wrong
    // size.
    ASSERT_EQ(static_cast<int>(marks.size()), c.marks);
    int longMarks = 0;
    for (auto* mark : marks) {
      EXPECT_EQ(mark->height(), 5);
      // Every mark is 5 tall. A long mark is 13 wide and a short one 5, and any width in between
      // would mean a mark still animating.
      EXPECT_TRUE(mark->width() == 13 || mark->width() == 5);
      if (mark->width() == 13) ++longMarks;
    }
    EXPECT_EQ(longMarks, c.longMarks);
    delete item;
  }
}

TEST_F(CameraNotch, MarksFollowTheCompletedCount) {
  reduceMotion->force(true);
  auto* item = notch({{"completedSteps", 1}, {"totalSteps", 5}});
  ASSERT_TRUE(item);
  // The count moves from 1 to 4 after creation, and settle() lets the changed bindings take effect
  // before the marks are counted.
  item->setProperty("completedSteps", 4);
  settle();
  int longMarks = 0;
  // The bool comparison adds 1 for each 13-wide mark.
  for (auto* mark : findAll(item, "notchStep")) longMarks += mark->width() == 13;
  EXPECT_EQ(longMarks, 4) << "marks update even with Reduce Motion";
}

TEST_F(CameraNotch, HasTheSizeOfItsStyle) {
  struct Case {
    int style;
    double width, height;
    bool edgeShape;
  };
  // Style 0 is 420×76 with the floating background; style 1 is 410×112 with the screen-edge
  // background.
  for (const auto& c : std::vector<Case>{{0, 420, 76, false}, {1, 410, 112, true}}) {
    auto* item = notch({{"style", c.style}});
    ASSERT_TRUE(item);
    EXPECT_EQ(item->width(), c.width);
    EXPECT_EQ(item->height(), c.height);
    // Exactly one of the two backgrounds is visible for each style.
    EXPECT_EQ(find(item, "notchScreenEdgeBackground")->isVisible(), c.edgeShape);
    EXPECT_EQ(find(item, "notchFloatingBackground")->isVisible(), !c.edgeShape);
    delete item;
  }
}

TEST_F(CameraNotch, ShowsTheTitleInUpperCaseAndTheDotDimmedWhileIdle) {
  auto* item = notch({{"isActive", false}});
  ASSERT_TRUE(item);
  // The title is shown upper-cased, while the detail keeps its case.
  EXPECT_EQ(find(item, "notchTitle")->property("text").toString(), "DARODO TERMINAL");
  EXPECT_EQ(find(item, "notchDetail")->property("text").toString(), "Look toward the camera");
  // The dot is at 0.65 opacity while idle and 1 while active, read straight after the change with
  // no wait.
  EXPECT_DOUBLE_EQ(find(item, "notchStatusDot")->opacity(), 0.65);
  item->setProperty("isActive", true);
  EXPECT_DOUBLE_EQ(find(item, "notchStatusDot")->opacity(), 1);
}

TEST_F(CameraNotch, ArcSpinsWhileActiveAndStopsUprightAtOnce) {
  auto* item = notch({{"isActive", true}});
  ASSERT_TRUE(item);
  // notchSpin is looked up as a QObject rather than an item, and its running property is what the
  // test reads.
  auto* spin = item->findChild<QObject*>("notchSpin");
  auto* arc = find(item, "notchArc");
  ASSERT_TRUE(spin && arc);
  EXPECT_TRUE(spin->property("running").toBool());
  // Waits up to 20 s for the rotation to move off zero.
  EXPECT_TRUE(QTest::qWaitFor([&] { return arc->rotation() > 0; }, 20000)) << "the arc turns";

  item->setProperty("isActive", false);
  EXPECT_FALSE(spin->property("running").toBool());
  // The rotation is read right after isActive turns false, with no wait, so it must already be
  // back at 0.
  EXPECT_EQ(arc->rotation(), 0) << "stops at once, upright";

  item->setProperty("isActive", true);
  EXPECT_TRUE(spin->property("running").toBool()) << "turns again from the start";
}

TEST_F(CameraNotch, ReduceMotionKeepsTheArcStillAndSkipsThePulse) {
  reduceMotion->force(true);
  auto* item = notch({{"isActive", true}});
  ASSERT_TRUE(item);
  EXPECT_FALSE(item->findChild<QObject*>("notchSpin")->property("running").toBool());
  // Under Reduce Motion an event neither sets flash nor queues anything on mainQueue, so no pulse
  // reset is pending.
  item->setProperty("eventID", 1);
  EXPECT_FALSE(flash(item));
  EXPECT_EQ(mainQueue->pendingCount(), 0u);
  item->setProperty("title", "App unlocked");
  EXPECT_EQ(find(item, "notchTitle")->property("text").toString(), "APP UNLOCKED") << "texts still update";
  EXPECT_DOUBLE_EQ(find(item, "notchTitle")->opacity(), 1) << "without a fade";

  // Turning Reduce Motion off after creation restarts the spin, so running follows the setting
  // live.
  reduceMotion->force(false);
  EXPECT_TRUE(item->findChild<QObject*>("notchSpin")->property("running").toBool())
      << "spins once Reduce Motion is turned off";
}

TEST_F(CameraNotch, PulsesOnEachEventAndTheFirstResetEndsIt) {
  auto* item = notch();
  ASSERT_TRUE(item);
  EXPECT_FALSE(flash(item));

  // The second event at 0.1 s does not extend the pulse, which ends at 0.24 s after the first
  // event. The reset from the second event then falls at 0.34 s, when flash is already false.
  item->setProperty("eventID", 1);
  EXPECT_TRUE(flash(item));
  mainQueue->advance(seconds(0.1));
  item->setProperty("eventID", 2);  // within the pulse: does not extend it
  EXPECT_TRUE(flash(item));
  mainQueue->advance(seconds(0.14));  // 0.24 s after the first change
  EXPECT_FALSE(flash(item));
  mainQueue->advance(seconds(0.1));  // the second reset finds nothing to end
  EXPECT_FALSE(flash(item));

  item->setProperty("eventID", 3);
  EXPECT_TRUE(flash(item));
  // A new pulse from event 3 is still on at 0.23 s and off at 0.24 s.
  mainQueue->advance(seconds(0.23));
  EXPECT_TRUE(flash(item)) << "lasts 0.24 s";
  mainQueue->advance(seconds(0.01));
  EXPECT_FALSE(flash(item));
}

TEST_F(CameraNotch, PulseGrowsThePanelAndTheGlyph) {
  // Motion is forced on so the scale animations actually run.
  reduceMotion->force(false);
  auto* item = notch({{"style", 1}});
  ASSERT_TRUE(item);
  item->setProperty("eventID", 7);
  // The panel grows to 1.012 and the glyph to 1.12. Once mainQueue passes 0.24 s the flash ends
  // and the panel returns to 1.
  EXPECT_TRUE(QTest::qWaitFor([&] { return std::abs(item->scale() - 1.012) < 0.0005; }, 20000));
  EXPECT_TRUE(QTest::qWaitFor([&] { return std::abs(find(item, "notchSymbol")->scale() - 1.12) < 0.001; }, 20000));
  mainQueue->advance(seconds(0.24));
  EXPECT_TRUE(QTest::qWaitFor([&] { return std::abs(item->scale() - 1) < 0.0005; }, 20000));
}

}  // namespace
}  // namespace nivora::testing
