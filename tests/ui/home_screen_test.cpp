/*
 * Checks the home screen against the fixture's profile store, bridge and model. It covers the
 * screen with and without a stored profile, on both sides of the wide/narrow width, and under
 * Reduce Motion. It also exercises the buttons, sheets, alerts and shortcuts. storeProfile saves
 * five identical feature prints, and tests call bridge->refreshProfile so the view starts from
 * that state. The keychain doubles' forced statuses make reading or removing the profile fail.
 */
#include "tests/ui/screen_test.h"

namespace nivora::testing {
namespace {

using HomeScreen = ScreenTest;

// ASSERT in a void helper only returns from the helper, so the calling test goes on after a failed
// save.
void storeProfile(FaceProfileStore& store) { ASSERT_TRUE(store.save(std::vector<FeaturePrint>(5, FeaturePrint({1, 2, 3})))); }

TEST_F(HomeScreen, WithAndWithoutAProfile) {
  struct Case {
    bool hasProfile;
    const char *status, *headline, *primary, *caption;
    bool secondaryRow;
    double arcEnd;
  };
  const Case cases[] = {
      {false, "SETUP REQUIRED", "Your face stays\non this computer.", "SET UP FACE PROFILE", "AWAITING / PROFILE", false, 0.3},
      {true, "FACE PROFILE READY", "Private apps,\none nivora away.", "MANAGE PROTECTED APPS", "IDENTITY / LOCAL", true, 0.82},
  };
  // Both cases share one fixture, so the no-profile case must run first; a profile stored first
  // would still be there for it.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.hasProfile);
    if (c.hasProfile) storeProfile(*store);
    bridge->refreshProfile();
    auto* home = show("ContentView");
    ASSERT_TRUE(home);
    EXPECT_EQ(text(home, "heroStatus"), c.status);
    EXPECT_EQ(text(home, "heroHeadline"), c.headline);
    EXPECT_EQ(text(home, "heroPrimaryButton"), c.primary);
    EXPECT_EQ(shown(home, "heroSecondaryRow"), c.secondaryRow);
    auto* visual = find(home, "securityVisual");
    EXPECT_EQ(text(visual, "securityCaption"), c.caption);
    // The arc's end is compared exactly: 0.3 without a profile and 0.82 with one.
    EXPECT_DOUBLE_EQ(find(visual, "securityArc")->property("to").toDouble(), c.arcEnd);
    delete home;
  }
}

// 959 and 960 sit on either side of the switch. Motion is allowed here, so the one shown visual is
// compact only when narrow and orbits only when wide.
TEST_F(HomeScreen, WideFromNineHundredSixtyPointsNarrowBelowWithAStillVisual) {
  for (const int width : {960, 959}) {
    SCOPED_TRACE(width);
    auto* home = show("ContentView", width, 720);
    ASSERT_TRUE(home);
    const bool wide = width >= 960;
    EXPECT_EQ(shown(home, "wideLayout"), wide);
    EXPECT_EQ(shown(home, "narrowLayout"), !wide);
    std::vector<QQuickItem*> visuals;
    // Hidden visuals are left out, so exactly one visual, the one in the layout on show, is
    // checked.
    for (auto* visual : findAll(home, "securityVisual")) {
      if (shown(visual)) visuals.push_back(visual);
    }
    ASSERT_EQ(visuals.size(), 1u);
    EXPECT_EQ(visuals[0]->property("compact").toBool(), !wide);
    EXPECT_EQ(visuals[0]->property("orbiting").toBool(), wide)
        << "the compact visual never orbits; the wide one does while motion is allowed";
    delete home;
  }
}

TEST_F(HomeScreen, ReduceMotionStopsTheOrbit) {
  reduceMotion->force(true);
  auto* home = show("ContentView");
  // Every visual, shown or hidden, must have stopped orbiting.
  for (auto* visual : findAll(home, "securityVisual")) {
    EXPECT_FALSE(visual->property("orbiting").toBool());
  }
}

// Return opens the enrollment sheet with one session. After a profile is stored and the sheet is
// cancelled, the bridge has refreshed, the hero shows the profile and the camera has stopped.
TEST_F(HomeScreen, ReturnStartsEnrolmentWithoutAProfileAndTheSheetRefreshesTheProfileWhenItCloses) {
  reduceMotion->force(true);
  auto* home = show("ContentView");
  QTest::keyClick(window.get(), Qt::Key_Return);
  auto* sheet = find(home, "enrollmentSheet");
  ASSERT_TRUE(sheet->property("isShown").toBool());
  EXPECT_EQ(enrollments.size(), 1u) << "one session per presentation";

  storeProfile(*store);  // as a finished enrolment does
  click(home, "enrollmentCancelButton");
  EXPECT_FALSE(sheet->property("isShown").toBool());
  EXPECT_TRUE(bridge->hasProfile()) << "refreshed when the sheet closed";
  EXPECT_EQ(text(home, "heroStatus"), "FACE PROFILE READY");
  EXPECT_GT(faceCamera->stopCount, 0) << "the camera stopped with the sheet";
}

TEST_F(HomeScreen, ButtonsOpenTheirSheets) {
  reduceMotion->force(true);
  storeProfile(*store);
  bridge->refreshProfile();
  auto* home = show("ContentView");
  click(home, "headerProtectedAppsButton");
  EXPECT_TRUE(model->isProtectionSettingsPresented().get());
  EXPECT_TRUE(find(home, "settingsSheet")->property("isShown").toBool());
  click(home, "settingsDoneButton");
  EXPECT_FALSE(model->isProtectionSettingsPresented().get());

  click(home, "tryFaceCheckButton");
  EXPECT_TRUE(model->isSafeLockPresented().get());
  EXPECT_TRUE(find(home, "safeLockSheet")->property("isShown").toBool());
  click(home, "exitSafeLockButton");
  EXPECT_FALSE(model->isSafeLockPresented().get());
  run();  // the full-screen toggle scheduled by the demonstration
}

// Cancelling the confirmation keeps the profile. When removal fails, the error alert stays until
// its cancel clears the model's error. Once the failures are lifted, a confirmed reset removes the
// profile.
TEST_F(HomeScreen, ResetAsksFirstAndAFailureShowsTheAlertUntilDismissed) {
  reduceMotion->force(true);
  storeProfile(*store);
  bridge->refreshProfile();
  auto* home = show("ContentView");
  auto* confirmation = find(home, "resetAlert");

  click(home, "resetProfileButton");
  ASSERT_TRUE(confirmation->isVisible());
  EXPECT_EQ(text(confirmation, "alertTitle"), "Reset face profile?");
  click(confirmation, "alertCancelButton");
  EXPECT_FALSE(confirmation->isVisible());
  EXPECT_TRUE(bridge->hasProfile()) << "cancelling changes nothing";

  // Both keychain doubles fail remove, so the profile cannot be deleted from either.
  keychain->dataProtection.forced = {{"remove", keychain_status::internalComponent}};
  keychain->legacy.forced = {{"remove", keychain_status::internalComponent}};
  click(home, "resetProfileButton");
  click(confirmation, "alertDestructiveButton");
  auto* error = find(home, "errorAlert");
  ASSERT_TRUE(error->isVisible());
  EXPECT_EQ(text(error, "alertTitle"), "Nivora Darodo");
  EXPECT_EQ(text(error, "alertMessage"),
            "The face profile could not be removed. Try again after opening your computer normally.");
  click(error, "alertCancelButton");
  EXPECT_FALSE(error->isVisible());
  EXPECT_EQ(model->errorMessage().get(), std::nullopt) << "dismissing clears the model's error";

  keychain->dataProtection.forced.clear();
  keychain->legacy.forced.clear();
  click(home, "resetProfileButton");
  click(confirmation, "alertDestructiveButton");
  EXPECT_FALSE(bridge->hasProfile());
  EXPECT_EQ(text(home, "heroStatus"), "SETUP REQUIRED");
}

// The settings sheet must first be fully opaque. Asking for enrolment from it then keeps the
// settings shown while they leave, and the enrollment sheet opens only once they are gone.
TEST_F(HomeScreen, EnrolmentFromTheSettingsOpensOnlyOnceTheSettingsHaveGone) {
  auto* home = show("ContentView");
  click(home, "headerProtectedAppsButton");
  auto* settings = find(home, "settingsSheet");
  auto* enrolment = find(home, "enrollmentSheet");
  ASSERT_TRUE(QTest::qWaitFor([&] { return settings->opacity() == 1; }, 20000));
  click(home, "setUpFaceProfileButton");
  EXPECT_TRUE(settings->property("isShown").toBool()) << "still leaving";
  EXPECT_FALSE(enrolment->property("isShown").toBool());
  ASSERT_TRUE(QTest::qWaitFor([&] { return !settings->property("isShown").toBool(); }, 20000));
  EXPECT_TRUE(enrolment->property("isShown").toBool());
}

TEST_F(HomeScreen, QuitShortcutAsksTheProgram) {
  auto* home = show("ContentView");
  ASSERT_TRUE(home);
  window->requestActivate();
  QTest::keyClick(window.get(), Qt::Key_Q, Qt::ControlModifier);
  EXPECT_EQ(quitRequests, 1);
}

TEST_F(HomeScreen, AProfileThatCannotBeReadIsShownInTheAlert) {
  // Only the dataProtection double fails copy. Refreshing then reports an unreadable profile in
  // the alert, and Escape dismisses it.
  keychain->dataProtection.forced = {{"copy", keychain_status::interactionNotAllowed}};
  bridge->refreshProfile();
  auto* home = show("ContentView");
  auto* error = find(home, "errorAlert");
  ASSERT_TRUE(error->isVisible());
  EXPECT_EQ(text(error, "alertMessage"), "The local face profile could not be read.");
  QTest::keyClick(window.get(), Qt::Key_Escape);
  EXPECT_FALSE(error->isVisible());
}

}  // namespace
}  // namespace nivora::testing
