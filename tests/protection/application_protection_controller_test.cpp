/*
 * Tests ApplicationProtectionController through ProtectionHarness, which supplies fake settings,
 * camera, workspace, windows, clock and queue. Activations sent by the workspace drive the
 * controller. A protected application gets a gate window when protection is on, it holds no
 * release and the camera is free. The tests check the gate window, which application is returned
 * to, the hide, unhide and activate requests read with takeRequests, and camera stops. Settings
 * changes take effect once configurationDidChange is called.
 */
#include <gtest/gtest.h>

#include "tests/protection/protection_harness.h"

namespace nivora::testing {
namespace {

using ControllerTest = ProtectionHarness;

TEST_F(ControllerTest, WhichActivationsRaiseAGate) {
  struct Case {
    std::string name;
    bool enabled;
    bool isProtected;
    bool released;
    bool cameraBusy;
    bool gated;
  };
  // Each case changes one condition from the gated first case; installing a frame handler makes
  // the camera busy, as the last case's name says.
  const Case cases[] = {
      {"protected, no release, camera free", true, true, false, false, true},
      {"protection off", false, true, false, false, false},
      {"not protected", true, false, false, false, false},
      {"released", true, true, true, false, false},
      {"another session uses the camera", true, true, false, true, false},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    // Rebuilt for every case.
    build();
    setTiming(AppRelockTiming::whenAppQuits);
    if (testCase.released) releaseP();
    activate(q);
    settings->setEnabled(testCase.enabled);
    settings->setProtected(testCase.isProtected, "org.example.P");
    // Settings edits take effect only through configurationDidChange, which runs here before p is
    // activated.
    controller->configurationDidChange();
    if (testCase.cameraBusy) camera->setFrameHandler([](const CameraFrame&) {});

    activate(p);

    EXPECT_EQ(isGating(p), testCase.gated);
    EXPECT_EQ(windows->openCount(), testCase.gated ? 1u : 0u);
    // Only an application the user could use without a gate becomes the one to return to.
    const bool accessible = !testCase.enabled || !testCase.isProtected || testCase.released;
    // While gated, lastAccessibleApplication stays at q, which was activated before.
    EXPECT_EQ(controller->lastAccessibleApplication(), accessible ? RunningApplicationHandle(p) : RunningApplicationHandle(q));
  }
}

TEST_F(ControllerTest, GateDescribesTheApplicationAndWhereLeavingGoes) {
  activate(q);
  activate(p);
  ASSERT_TRUE(controller->isGateShown());
  EXPECT_EQ(controller->gatedApplication(), p);
  EXPECT_EQ(controller->gatedBundleIdentifier(), "org.example.P");
  EXPECT_EQ(controller->gatedProcessIdentifier(), 100);
  // The gate describes the activated process, and applicationToReturnTo is the application that
  // was frontmost before it.
  EXPECT_EQ(controller->applicationToReturnTo(), q);
  EXPECT_EQ(controller->gatedIdentity().get(), (ApplicationIdentity{"org.example.P", 100}));
  // The window content carries the gated application's display name and icon.
  EXPECT_EQ(windows->last()->content.applicationName, "Private Notes");
  EXPECT_EQ(windows->last()->content.applicationIcon, ApplicationIcon{"notes"});
  EXPECT_EQ(windows->last()->shownCount, 1);
  // The gated application is covered, not hidden or deactivated.
  EXPECT_TRUE(takeRequests().empty());
}

TEST_F(ControllerTest, SameApplicationActivatedAgainUnderItsGateGetsNoSecondGate) {
  activate(p);
  activate(p);
  // A repeated activation of the gated process neither opens a second panel nor closes the first.
  EXPECT_EQ(windows->panels.size(), 1u);
  EXPECT_TRUE(isGating(p));
}

TEST_F(ControllerTest, ActivatingAnotherApplicationWhileGatedHidesTheGatedOneAndRemovesTheGate) {
  activate(q);
  activate(p);
  takeRequests();
  activate(fileManager);
  EXPECT_FALSE(controller->isGateShown());
  EXPECT_TRUE(windows->last()->closed);
  // Leaving the gate for another application closes its window, hides the gated process and stops
  // the camera once.
  EXPECT_EQ(takeRequests(), std::vector<std::string>{"hide org.example.P 100"});
  EXPECT_EQ(controller->lastAccessibleApplication(), fileManager);
  EXPECT_EQ(camera->stopCount, 1);
}

TEST_F(ControllerTest, ActivatingAnotherProtectedApplicationWhileGatedMovesTheGateToIt) {
  activate(q);
  activate(p);
  activate(r);
  EXPECT_TRUE(isGating(r));
  // The old panel is closed and a new one opened; the return target stays at q rather than the
  // previously gated application.
  EXPECT_EQ(windows->panels.size(), 2u);
  EXPECT_TRUE(windows->panels[0]->closed);
  EXPECT_EQ(controller->applicationToReturnTo(), q);
}

TEST_F(ControllerTest, RelockPoliciesOnSwitchingAwayAndBack) {
  struct Case {
    AppRelockTiming timing;
    double awaySeconds;
    bool gatedOnReturn;
  };
  // With afterThirtySeconds, 29 s away keeps the release, but exactly 30 s gates again, because
  // reaching the deadline counts as late.
  const Case cases[] = {
      {AppRelockTiming::immediately, 1, true},
      {AppRelockTiming::afterThirtySeconds, 29, false},
      {AppRelockTiming::afterThirtySeconds, 30, true},
      {AppRelockTiming::afterThirtySeconds, 31, true},
      {AppRelockTiming::whenAppQuits, 100000, false},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(std::string(rawValue(testCase.timing)) + " away " + std::to_string(testCase.awaySeconds) + " s");
    build();
    setTiming(testCase.timing);
    releaseP();
    activate(q);
    // The fake clock moves forward between leaving and returning.
    clock->advance(seconds(testCase.awaySeconds));
    activate(p);
    EXPECT_EQ(isGating(p), testCase.gatedOnReturn);
  }
}

TEST_F(ControllerTest, WhenAppQuitsANewProcessOfTheApplicationIsGated) {
  setTiming(AppRelockTiming::whenAppQuits);
  releaseP();
  activate(q);
  activate(p);
  EXPECT_FALSE(controller->isGateShown());
  workspace->terminate(p);
  auto restarted = workspace->launch("org.example.P", 101);
  activate(restarted);
  // The release belongs to the ended process, so the new process with pid 101 is gated despite
  // sharing the bundle identifier.
  EXPECT_TRUE(isGating(restarted));
}

TEST_F(ControllerTest, AccessoryActivationChangesNothingNotEvenTheRelockPass) {
  releaseP();
  activate(tray);
  EXPECT_TRUE(isAuthorized(p));
  // An accessory activation neither runs a relock pass nor changes the last accessible
  // application; the next regular activation does relock.
  EXPECT_EQ(controller->lastAccessibleApplication(), p);
  activate(q);
  EXPECT_FALSE(isAuthorized(p));
}

TEST_F(ControllerTest, EventsWithoutAnIdentifiableApplicationAreIgnored) {
  releaseP();
  // Null activation and termination events and a process without a bundle identifier leave
  // releases and gates untouched.
  workspace->sendActivation(nullptr);
  auto anonymous = workspace->launch(std::nullopt, 900);
  activate(anonymous);
  workspace->sendTermination(nullptr);
  EXPECT_TRUE(isAuthorized(p));
  EXPECT_FALSE(controller->isGateShown());
}

TEST_F(ControllerTest, TerminationOfTheGatedProcessRemovesTheGateAndActivatesNothing) {
  activate(q);
  activate(p);
  takeRequests();
  workspace->terminate(p);
  EXPECT_FALSE(controller->isGateShown());
  EXPECT_TRUE(windows->last()->closed);
  // The ending of the gated process closes the gate and stops the camera without any hide or
  // activate request.
  EXPECT_TRUE(takeRequests().empty());
  EXPECT_EQ(camera->stopCount, 1);
}

TEST_F(ControllerTest, TerminationOfAnotherProcessKeepsTheGateAndDropsThatProcessRelease) {
  setTiming(AppRelockTiming::whenAppQuits);
  releaseP();
  activate(r);
  ASSERT_TRUE(isGating(r));
  workspace->terminate(p);
  EXPECT_TRUE(isGating(r));
  // The gate on r survives, while the terminated process's release is dropped, leaving no
  // releases.
  EXPECT_EQ(controller->authorizations().count(), 0u);
}

TEST_F(ControllerTest, LateSuccessReportsAreIgnored) {
  activate(q);
  activate(p);
  // Kept after the gate closes, to send stale success reports later.
  const auto firstGate = windows->last();
  activate(q);  // left the gate by switching away
  // A success reported after the gate was left must not grant a release.
  firstGate->content.onAuthenticated();
  EXPECT_FALSE(isAuthorized(p));

  activate(r);
  // With another gate up, the stale report grants neither the old application nor the gated one.
  firstGate->content.onAuthenticated();  // a report for P while R is gated
  EXPECT_TRUE(isGating(r));
  EXPECT_FALSE(isAuthorized(p));
  EXPECT_FALSE(isAuthorized(r));
}

TEST_F(ControllerTest, QuittingWithAGateUpGivesTheGatedApplicationBackAndClearsReleases) {
  setTiming(AppRelockTiming::whenAppQuits);
  releaseP();
  activate(q);
  activate(r);
  r->active = false;  // the program's own quit command took the focus
  takeRequests();
  // On will-terminate the controller takes the gate down, removes every release and asks the
  // workspace to unhide, then activate, the gated process.
  program->sendWillTerminate();
  EXPECT_FALSE(controller->isGateShown());
  EXPECT_EQ(controller->authorizations().count(), 0u);
  EXPECT_EQ(takeRequests(), (std::vector<std::string>{"unhide org.example.R 300", "activate-all org.example.R 300"}));
}

TEST_F(ControllerTest, UnprotectingOrSwitchingOffWhileGatedBringsTheApplicationBack) {
  for (const bool switchOff : {false, true}) {
    SCOPED_TRACE(switchOff ? "switched off" : "unprotected");
    build();
    activate(q);
    activate(p);
    // The gated process is marked hidden before the change.
    p->hidden = true;
    takeRequests();
    if (switchOff) {
      settings->setEnabled(false);
    } else {
      settings->setProtected(false, "org.example.P");
    }
    controller->configurationDidChange();
    EXPECT_FALSE(controller->isGateShown());
    // Either change takes the gate down and restores the process with unhide, then activate-all.
    EXPECT_EQ(takeRequests(), (std::vector<std::string>{"unhide org.example.P 100", "activate-all org.example.P 100"}));
  }
}

TEST_F(ControllerTest, ConfigurationChangeRunsARelockPassForTheFrontmostApplication) {
  setTiming(AppRelockTiming::whenAppQuits);
  releaseP();
  activate(q);
  EXPECT_TRUE(isAuthorized(p));
  setTiming(AppRelockTiming::immediately);
  // The timing change alone relocks p while q is frontmost, so a configuration change runs a
  // relock pass with the new timing.
  EXPECT_FALSE(isAuthorized(p));
}

TEST_F(ControllerTest, ConfigurationChangeKeepsAGateOfAStillProtectedApplication) {
  activate(p);
  setTiming(AppRelockTiming::afterThirtySeconds);
  // An application that is still protected keeps its gate across a configuration change.
  EXPECT_TRUE(isGating(p));
}

TEST_F(ControllerTest, NewlyProtectedFrontmostApplicationIsGatedOnlyAtItsNextActivation) {
  activate(q);
  settings->setProtected(true, "org.example.Q");
  controller->configurationDidChange();
  // Protecting the frontmost application does not gate it now; only its next activation does.
  EXPECT_FALSE(controller->isGateShown());
  activate(fileManager);
  activate(q);
  EXPECT_TRUE(isGating(q));
}

TEST_F(ControllerTest, StartIsIdempotentAndNothingIsEvaluatedAtStart) {
  workspace->frontmost = p;
  // A second controller over the same fakes; start is called twice, and it must register only
  // once.
  auto fresh = ApplicationProtectionController::create(
      settings, camera, ProtectionEnvironment{workspace, program, screens, windows, queue, clock});
  fresh->start();
  fresh->start();
  EXPECT_TRUE(fresh->isMonitoring());
  EXPECT_FALSE(fresh->isGateShown());
  controller.reset();  // leave only the fresh controller listening
  activate(p);
  EXPECT_EQ(windows->panels.size(), 1u) << "one registration, one gate";
}

TEST_F(ControllerTest, CallbacksOutlivingTheControllerDoNothing) {
  activateOwn();  // schedules a deferred relock
  activate(p);
  const auto gate = windows->last();
  // Once the controller is destroyed, gate callbacks, Escape, workspace events and queued work
  // must all do nothing and send no requests.
  controller.reset();
  gate->content.onAuthenticated();
  gate->content.onLeave();
  gate->pressEscape();
  activate(q);
  // Advancing the queue runs the deferred relock scheduled above.
  queue->advance(seconds(1));
  EXPECT_TRUE(takeRequests().empty());
}

}  // namespace
}  // namespace nivora::testing
