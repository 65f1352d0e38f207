/*
 * Drives the application protection controller on the harness's fake desktop and checks the gate
 * panel it shows for a protected application. The tests cover which screen and frame the panel
 * takes, what name and icon it shows, what leaving it does, and how passing verification releases
 * the application. Each test activates fake applications through the workspace. It then reads the
 * requests the controller sent, using takeRequests, which also empties the list, so an earlier
 * call drops the requests made during setup. The last tests cover the relock that starts when the
 * program's own window takes focus: it runs on the manual main queue 0.25 s later unless something
 * earlier cancels it.
 */
#include <gtest/gtest.h>

#include "tests/protection/protection_harness.h"

namespace nivora::testing {
namespace {

using GateTest = ProtectionHarness;

TEST_F(GateTest, PanelCoversTheScreenUnderThePointerWithFallbacks) {
  const Screen left{"left", {0, 0, 1920, 1080}};
  const Screen right{"right", {1920, 0, 2560, 1440}};
  struct Case {
    std::string name;
    std::vector<Screen> all;
    std::optional<Screen> main;
    Point pointer;
    std::optional<Screen> expectedScreen;
    Rect expectedFrame;
  };
  // Each case goes one step further down the fallback chain: the screen holding the pointer, then
  // the main screen, then the first screen, then a fixed 1100 x 720 frame at the origin with no
  // screen. Frames are x, y, width, height, so left spans x 0 to 1919, and a pointer at x 1920
  // lands in right, whose frame starts there.
  const Case cases[] = {
      {"pointer on the first screen", {left, right}, left, {100, 100}, left, left.frame},
      {"pointer on the second screen", {left, right}, left, {2500, 1300}, right, right.frame},
      {"pointer on the shared border belongs to the screen it starts", {left, right}, left, {1920, 10}, right,
       right.frame},
      {"pointer outside every screen: the main screen", {left, right}, right, {-5, -5}, right, right.frame},
      {"no main screen either: the first screen", {left, right}, std::nullopt, {9000, 0}, left, left.frame},
      {"no screens at all: the fallback frame", {}, std::nullopt, {0, 0}, std::nullopt, {0, 0, 1100, 720}},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    // SetUp already built once; rebuilding gives each case a fresh controller, so exactly one
    // panel is expected.
    build();
    // The screens are replaced after build and before activation, so the panel's placement must
    // come from the values present when P is activated.
    screens->all = testCase.all;
    screens->main = testCase.main;
    screens->pointer = testCase.pointer;
    activate(p);
    ASSERT_EQ(windows->panels.size(), 1u);
    EXPECT_EQ(windows->last()->screen, testCase.expectedScreen);
    EXPECT_EQ(windows->last()->frame, testCase.expectedFrame);
  }
}

TEST_F(GateTest, NameAndIconFallBackWhenTheApplicationHasNone) {
  struct Case {
    std::optional<std::string> name;
    std::optional<ApplicationIcon> icon;
    std::optional<std::string> location;
    std::string expectedName;
    ApplicationIcon expectedIcon;
  };
  // With no name the panel shows "Protected app". With no icon it uses "file-icon:" followed by
  // the application's location, and the bare prefix when that location is absent too.
  const Case cases[] = {
      {"Notes", ApplicationIcon{"notes"}, "/usr/share/applications/notes.desktop", "Notes", {"notes"}},
      {std::nullopt, std::nullopt, "/usr/share/applications/notes.desktop", "Protected app",
       {"file-icon:/usr/share/applications/notes.desktop"}},
      {std::nullopt, std::nullopt, std::nullopt, "Protected app", {"file-icon:"}},
  };
  for (const auto& testCase : cases) {
    build();
    // These overwrite the name and icon that build gave P, so nullopt here means P really has
    // none.
    p->name = testCase.name;
    p->iconValue = testCase.icon;
    p->location = testCase.location;
    activate(p);
    EXPECT_EQ(windows->last()->content.applicationName, testCase.expectedName);
    EXPECT_EQ(windows->last()->content.applicationIcon, testCase.expectedIcon);
  }
}

TEST_F(GateTest, EscapeHidesTheGatedApplicationAndActivatesThePreviousOne) {
  // Activating Q first makes it the application to return to once P's gate is left.
  activate(q);
  activate(p);
  // Installing a handler lets the test check that Escape removes it and stops the camera exactly
  // once.
  camera->setFrameHandler([](const CameraFrame&) {});  // the gate screen's verification session
  // Drops the requests made by the two activations, so only the ones caused by Escape are
  // compared.
  takeRequests();
  const auto panel = windows->last();

  panel->pressEscape();

  // P has process 100 and Q has 200. The gated application is hidden first, and only then is the
  // previous one unhidden and activated.
  EXPECT_EQ(takeRequests(), (std::vector<std::string>{"hide org.example.P 100", "unhide org.example.Q 200",
                                                       "activate-all org.example.Q 200"}));
  // After Escape no gate state remains: no gated bundle or process, no return target and no gated
  // identity.
  EXPECT_FALSE(controller->isGateShown());
  EXPECT_FALSE(controller->gatedBundleIdentifier());
  EXPECT_FALSE(controller->gatedProcessIdentifier());
  EXPECT_FALSE(controller->applicationToReturnTo());
  EXPECT_EQ(controller->gatedIdentity().get(), std::nullopt);
  EXPECT_FALSE(camera->hasFrameHandler());
  EXPECT_EQ(camera->stopCount, 1);
  EXPECT_TRUE(panel->orderedOut);
  EXPECT_TRUE(panel->closed);
  // The panel may still be inside its own key handler: it is released on the next turn.
  EXPECT_FALSE(panel->released);
  // Running the main queue carries out the release that was put off.
  queue->runUntilIdle();
  EXPECT_TRUE(panel->released);
}

TEST_F(GateTest, LeavingGoesToTheFileManagerWhenThereIsNoPreviousApplication) {
  struct Case {
    std::string name;
    bool previousQuit;
    bool hadPrevious;
    bool fileManagerRuns;
    std::vector<std::string> expected;
  };
  // The file manager, process 400, stands in whenever the previous application is gone or never
  // existed. With no file manager either, P is only hidden.
  const Case cases[] = {
      {"the previous application quit", true, true, true,
       {"hide org.example.P 100", "unhide org.gnome.Nautilus 400", "activate-all org.gnome.Nautilus 400"}},
      {"there was no previous application", false, false, true,
       {"hide org.example.P 100", "unhide org.gnome.Nautilus 400", "activate-all org.gnome.Nautilus 400"}},
      {"no file manager runs either", true, true, false, {"hide org.example.P 100"}},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    build();
    if (testCase.hadPrevious) activate(q);
    activate(p);
    // Q quits after P's gate is up, so the remembered application no longer exists when leaving.
    if (testCase.previousQuit) workspace->terminate(q);
    if (!testCase.fileManagerRuns) workspace->terminate(fileManager);
    takeRequests();
    windows->last()->content.onLeave();
    EXPECT_EQ(takeRequests(), testCase.expected);
    EXPECT_FALSE(controller->isGateShown());
  }
}

TEST_F(GateTest, LeaveRequestsOfAGateThatIsGoneDoNothing) {
  activate(q);
  activate(p);
  const auto firstGate = windows->last();
  activate(r);  // P's gate replaced by R's
  takeRequests();
  // The first gate was replaced by R's; its leave action must neither send requests nor end R's
  // gate.
  firstGate->content.onLeave();
  EXPECT_TRUE(isGating(r));
  EXPECT_TRUE(takeRequests().empty());

  activate(q);  // R's gate gone too: no panel at all
  takeRequests();
  // Both the stale P panel and the last panel, R's, belong to gates that no longer exist, so
  // neither Escape nor leave sends anything.
  firstGate->pressEscape();
  windows->last()->content.onLeave();
  EXPECT_TRUE(takeRequests().empty());
}

TEST_F(GateTest, VerifiedWhileStillFrontmostNothingElseIsActivated) {
  activate(q);
  activate(p);
  takeRequests();
  // P is still frontmost, so passing the gate needs no unhide or activate request.
  verifyAtGate();
  EXPECT_FALSE(controller->isGateShown());
  EXPECT_TRUE(takeRequests().empty());
  EXPECT_FALSE(controller->isReturningToAuthenticatedApplication());
  EXPECT_EQ(controller->lastAccessibleApplication(), p);
  // Under the harness's default timing the release carries no expiry, yet P still counts as
  // authorized.
  EXPECT_EQ(controller->authorizations().expiry({"org.example.P", 100}), std::nullopt);
  EXPECT_TRUE(isAuthorized(p));
}

TEST_F(GateTest, VerifiedAfterTheProgramTookFocusTheApplicationIsBroughtBackWithoutARelock) {
  activate(q);
  activate(p);
  activateOwn();  // e.g. the system password prompt
  EXPECT_FALSE(controller->isAuthorizationResetPending()) << "no deferral while a gate is shown";
  takeRequests();

  verifyAtGate();
  // The program took focus, so the verified application is unhidden and activated again.
  EXPECT_EQ(takeRequests(), (std::vector<std::string>{"unhide org.example.P 100", "activate-all org.example.P 100"}));
  EXPECT_TRUE(controller->isReturningToAuthenticatedApplication());

  // While the controller is returning to P, focus passing through the program must not start a
  // relock.
  activateOwn();  // focus passes through the program on its way back
  EXPECT_FALSE(controller->isAuthorizationResetPending());
  // One second is well past the 0.25 s relock delay, so any deferred relock would already have
  // run.
  queue->advance(seconds(1));
  EXPECT_TRUE(isAuthorized(p));

  // P's own activation ends the return state without gating P again.
  activate(p);
  EXPECT_FALSE(controller->isReturningToAuthenticatedApplication());
  EXPECT_TRUE(isAuthorized(p));
  EXPECT_FALSE(controller->isGateShown());
}

TEST_F(GateTest, ProgramActivationRelocksOnlyOnceFocusHasSettled) {
  struct Case {
    std::string name;
    std::vector<std::pair<double, std::string>> events;  // seconds after the program's activation
    bool relocked;
  };
  const Case cases[] = {
      {"stays in the program", {}, true},
      {"back in the released application within 0.25 s", {{0.1, "P"}}, false},
      {"back at 0.24 s", {{0.24, "P"}}, false},
      {"an accessory window in between does not cancel", {{0.1, "tray-frontmost"}}, false},
      {"another visit to the program in between", {{0.1, "own"}}, true},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    build();
    releaseP();
    activateOwn();
    EXPECT_TRUE(controller->isAuthorizationResetPending());
    double elapsed = 0;
    // Event times are absolute, so the queue advances by the gap since the previous event; for an
    // event at 0.1 it advances 0.1 here and 0.15 afterwards.
    for (const auto& [at, event] : testCase.events) {
      queue->advance(seconds(at - elapsed));
      elapsed = at;
      if (event == "P") activate(p);
      if (event == "own") activateOwn();
      if (event == "tray-frontmost") activate(tray);
    }
    // This brings the total to exactly 0.25 s, when the deferred task is due, so no case leaves it
    // pending.
    queue->advance(seconds(0.25 - elapsed));
    EXPECT_FALSE(controller->isAuthorizationResetPending());
    EXPECT_EQ(!isAuthorized(p), testCase.relocked);
  }
}

TEST_F(GateTest, DeferredRelockWaitsTheFullQuarterSecond) {
  releaseP();
  activateOwn();
  // At 0.24 s the task is not yet due, and only the last 0.01 s triggers the relock.
  queue->advance(seconds(0.24));
  EXPECT_TRUE(isAuthorized(p));
  queue->advance(seconds(0.01));
  EXPECT_FALSE(isAuthorized(p));
}

TEST_F(GateTest, DeferredRelockUnderAfterThirtySecondsStartsTheCountdown) {
  setTiming(AppRelockTiming::afterThirtySeconds);
  releaseP();
  activateOwn();
  // The countdown begins when the deferred task runs, 0.25 s in, so the expiry is 0.25 + 30 =
  // 30.25 on the fake clock.
  queue->advance(seconds(0.25));
  EXPECT_EQ(controller->authorizations().expiry({"org.example.P", 100}), FakeClock::at(30.25));
  // Advancing only the clock, to 10.25 s, keeps P inside its 30 s, so activating it shows no gate.
  clock->advance(seconds(10));
  activate(p);
  EXPECT_FALSE(controller->isGateShown());
}

TEST_F(GateTest, RegularActivationBeforeTheDeferredTaskRunsCancelsIt) {
  releaseP();
  activateOwn();
  activate(q);  // runs its own pass, which removes P's release under the immediate policy
  // Q's activation ran the relock at once, so nothing is left for the queue to do.
  EXPECT_FALSE(controller->isAuthorizationResetPending());
  EXPECT_FALSE(isAuthorized(p));
}

}  // namespace
}  // namespace nivora::testing
