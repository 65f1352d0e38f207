/*
 * Drives an UnlockViewModel with fake analysed frames and hand-answered distance comparisons, and
 * checks the states it publishes, its blink instructions, its diagnostics and what it does to the
 * camera. The fixture stores an enrolled profile, then builds a session with the default
 * MatchPolicy and records every published state in `states`. The helpers feed one usable frame and
 * then answer the single comparison it opened, so each test decides exactly when a comparison
 * finishes. The tests cover counting matches in a row, the blink challenge and its calibrated
 * thresholds, the final comparison, answers arriving after a restart, and profiles that cannot be
 * loaded.
 */
#include "darodo/unlock_view_model.h"

#include <gtest/gtest.h>

#include "tests/doubles/memory_preferences.h"
#include "tests/doubles/session_fixture.h"

namespace nivora::testing {
namespace {

// Under the default threshold of 12, three of these five distances lie below it and two above;
// none of `different` does.
const std::vector<float> matching{3, 4, 5, 30, 40};
const std::vector<float> different{20, 21, 22, 23, 24};

class UnlockTest : public SessionFixture {
 protected:
  void SetUp() override {
    // The profile is stored before the session exists, so the session finds it when it starts.
    storeProfile(profile());
    makeSession(MatchPolicy());
  }
  // Replaces any earlier session and starts recording its states from an empty list, so tests can
  // build a session with another policy.
  void makeSession(MatchPolicy policy) {
    session = UnlockViewModel::create(camera, store, printing, analyzerFactory(), policy, clock);
    states.clear();
    subscription = session->state().subscribe([this](const UnlockState& state) { states.push_back(state); });
  }
  // A usable frame whose comparison answers with `distances`.
  void matchingFrame(double eyes = 0.3, const std::vector<float>& distances = matching) {
    frame(usable(eyes));
    // Asserts that exactly one comparison is open, because a frame that arrives while one is in
    // flight is dropped (see OneComparisonInFlight...).
    ASSERT_EQ(printing->distanceRequests.size(), 1u);
    printing->answerDistances(distances);
  }
  // Three matching frames in a row: the blink challenge starts.
  void reachBlinkChallenge(double eyes = 0.3) {
    // Three matches in a row give checking/faceFound, checking/faceFound, then checking/blinkOnce.
    for (int index = 0; index < 3; ++index) matchingFrame(eyes);
    ASSERT_EQ(session->state().get(), UnlockState::blinkOnce);
  }

  std::shared_ptr<UnlockViewModel> session;
  std::vector<UnlockState> states;
  Subscription subscription;
};

using S = UnlockState;

TEST_F(UnlockTest, ThreeMatchesInARowStartTheBlinkChallenge) {
  session->start();
  // Starting creates exactly one analyzer, with a 100 ms interval.
  EXPECT_EQ(analyzerIntervals, std::vector<Duration>{std::chrono::milliseconds(100)});
  states.clear();
  reachBlinkChallenge();
  // Each match publishes checking and then a result; only the third match moves on to blinkOnce
  // instead of faceFound.
  EXPECT_EQ(states, (std::vector<S>{S::checking, S::faceFound, S::checking, S::faceFound, S::checking, S::blinkOnce}));
  // Every comparison has been answered, so none is left pending.
  EXPECT_EQ(printing->distanceRequests.size(), 0u);
}

TEST_F(UnlockTest, ANonMatchResetsTheCount) {
  session->start();
  matchingFrame();
  matchingFrame();
  // A mismatch publishes notRecognized and sets the count back to zero, so two further matches
  // give only faceFound and a third is needed.
  matchingFrame(0.3, different);
  EXPECT_EQ(session->state().get(), S::notRecognized);
  matchingFrame();
  matchingFrame();
  EXPECT_EQ(session->state().get(), S::faceFound);
  matchingFrame();
  EXPECT_EQ(session->state().get(), S::blinkOnce);
}

TEST_F(UnlockTest, OneComparisonInFlightAndALostFaceResetsAtOnce) {
  session->start();
  frame(usable());
  // The second usable frame opens no new comparison while the first is unanswered.
  frame(usable());  // dropped: a comparison is in flight
  EXPECT_EQ(printing->distanceRequests.size(), 1u);
  frame(unusable());
  EXPECT_EQ(session->state().get(), S::lookingForFace);
  // An unusable frame resets the state to lookingForFace at once, yet the answer that arrives
  // afterwards still counts as a match.
  printing->answerDistances(matching);  // the comparison in flight still counts
  EXPECT_EQ(session->state().get(), S::faceFound);
}

TEST_F(UnlockTest, BlinkThenAFinalMatchUnlocksAndStops) {
  session->start();
  reachBlinkChallenge(0.3);
  // Calibrated to the user's eyes: open at 0.24, closed at 0.216.
  EXPECT_NEAR(session->liveness().openThreshold(), 0.24, 1e-9);
  EXPECT_NEAR(session->liveness().closedThreshold(), 0.216, 1e-9);
  EXPECT_EQ(session->blinkInstruction().get(), "Keep both eyes open");
  // Eye values step through open (0.3 > 0.24), closed (0.1 < 0.216), then open twice before the
  // blink counts.
  frame(usable(0.3));
  EXPECT_EQ(session->blinkInstruction().get(), "Now close both eyes");
  frame(usable(0.1));
  EXPECT_EQ(session->blinkInstruction().get(), "Open both eyes again");
  frame(usable(0.3));
  frame(usable(0.3));
  EXPECT_EQ(session->blinkInstruction().get(), "Blink confirmed");
  EXPECT_EQ(session->state().get(), S::checking);
  // A confirmed blink opens one final comparison, and the session does not unlock before its
  // answer.
  ASSERT_EQ(printing->distanceRequests.size(), 1u);
  printing->answerDistances(matching);

  // A final match unlocks the session, stops it, removes its frame handler and stops the camera
  // exactly once.
  EXPECT_EQ(session->state().get(), S::unlocked);
  EXPECT_TRUE(session->unlocked().get());
  EXPECT_FALSE(session->isRunning());
  EXPECT_FALSE(camera->hasFrameHandler());
  EXPECT_EQ(camera->stopCount, 1);
}

TEST_F(UnlockTest, AFinalMismatchEndsTheChallenge) {
  session->start();
  reachBlinkChallenge();
  // The same eye sequence confirms a blink; here the final comparison answers with a mismatch.
  for (const double eyes : {0.3, 0.3, 0.1, 0.3, 0.3}) frame(usable(eyes));
  printing->answerDistances(different);
  EXPECT_EQ(session->state().get(), S::notRecognized);
  EXPECT_FALSE(session->unlocked().get());
  matchingFrame();
  // The failed final match clears the count, so one new match gives only faceFound.
  EXPECT_EQ(session->state().get(), S::faceFound) << "three new matches are needed";
}

TEST_F(UnlockTest, LosingTheFaceDuringTheChallengeStartsOver) {
  session->start();
  reachBlinkChallenge();
  frame(usable(0.3));
  // Losing the face during the challenge resets both the state and the blink instruction to their
  // beginnings.
  frame(unusable());
  EXPECT_EQ(session->state().get(), S::lookingForFace);
  EXPECT_EQ(session->blinkInstruction().get(), "Keep both eyes open");
  matchingFrame();
  EXPECT_EQ(session->state().get(), S::faceFound);
}

TEST_F(UnlockTest, AFaceLostWhileTheFinalComparisonRunsDoesNotUnlock) {
  session->start();
  reachBlinkChallenge();
  for (const double eyes : {0.3, 0.3, 0.1, 0.3, 0.3}) frame(usable(eyes));
  frame(unusable());
  // The final comparison matches, but the face was lost before its answer, so the session stays
  // locked.
  printing->answerDistances(matching);
  EXPECT_FALSE(session->unlocked().get());
  EXPECT_EQ(session->state().get(), S::lookingForFace);
}

TEST_F(UnlockTest, AnswersOfAnEarlierRunChangeNothing) {
  session->start();
  frame(usable());
  session->stop();
  // An answer that arrives after stop leaves the last state, checking, unchanged.
  printing->answerDistances(matching);
  EXPECT_EQ(session->state().get(), S::checking);

  session->start();
  frame(usable());
  camera->slot.deliver(CameraFrame{});  // a frame of this run, analysed after a restart
  session->stop();
  session->start();
  // The analysis of a frame from the earlier run, and the comparison that run opened, are both
  // ignored after the restart.
  analyzer->answer(usable());
  printing->answerDistances(matching);  // the comparison of the previous run
  EXPECT_EQ(session->state().get(), S::lookingForFace);
}

TEST_F(UnlockTest, ComparisonFailureIsDiagnosedAndTheRunGoesOn) {
  session->start();
  frame(usable());
  // A failed comparison leaves the state at lookingForFace and sets a diagnostic, but the run
  // keeps analysing frames.
  printing->answerDistances(std::unexpected(make_error_code(FaceEngineErrc::descriptionFailed)));
  EXPECT_EQ(session->state().get(), S::lookingForFace);
  EXPECT_EQ(session->diagnostics().get(), "The current camera frame could not be compared.");
  matchingFrame();
  EXPECT_EQ(session->state().get(), S::faceFound);
  EXPECT_TRUE(session->diagnostics().get()) << "the message stays until the next start";
}

TEST_F(UnlockTest, WithoutAUsableProfileTheCameraIsNeverStarted) {
  struct Case {
    std::string name;
    std::function<void()> arrange;
    std::string diagnostics;
  };
  const Case cases[] = {
      {"no profile", [&] { keychain->dataProtection.item.reset(); }, "No enrolled face profile was found."},
      {"unreadable profile", [&] { keychain->dataProtection.forced = {{"copy", keychain_status::interactionNotAllowed}}; },
       "The keyring is locked, and unlocking it was not allowed. (-25308)"},
  };
  // Cases run one after another on the same fixture; each expects notRecognized, its own
  // diagnostic and a camera that was never started.
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    testCase.arrange();
    session->start();
    EXPECT_EQ(session->state().get(), S::notRecognized);
    EXPECT_EQ(session->diagnostics().get(), testCase.diagnostics);
    EXPECT_EQ(camera->startCount, 0);
    EXPECT_FALSE(camera->hasFrameHandler());
  }
}

TEST_F(UnlockTest, FewerThanThreeEnrolledPrintsNeverMatch) {
  keychain->dataProtection.item.reset();
  // A profile with only two prints never matches, even when both distances (1) lie far below the
  // threshold.
  storeProfile(profile(2));
  session->start();
  matchingFrame(0.3, {1, 1});
  EXPECT_EQ(session->state().get(), S::notRecognized);
}

TEST_F(UnlockTest, ThresholdComesFromThePreferenceWhenItIsANumber) {
  struct Case {
    std::optional<PreferenceValue> stored;
    float threshold;
  };
  // Only numeric values (8, 13.5) replace the default of 12; the string "8" and a boolean fall
  // back to it.
  const Case cases[] = {{std::nullopt, 12.0f}, {PreferenceValue(8), 8.0f}, {PreferenceValue("8"), 12.0f},
                        {PreferenceValue(true), 12.0f}, {PreferenceValue(13.5), 13.5f}};
  for (const auto& testCase : cases) {
    MemoryPreferences preferences;
    if (testCase.stored) preferences.setValue("matchDistanceThreshold", *testCase.stored);
    EXPECT_EQ(UnlockViewModel::defaultPolicy(preferences).threshold, testCase.threshold);
    EXPECT_EQ(UnlockViewModel::defaultPolicy(preferences).requiredConsistentFrames, 3);
  }
  MemoryPreferences strict;
  strict.setValue("matchDistanceThreshold", 8);
  makeSession(UnlockViewModel::defaultPolicy(strict));
  session->start();
  // With the threshold at 8, the three distances of 9 are too large, so nothing matches.
  matchingFrame(0.3, {9, 9, 9, 20, 20});
  EXPECT_EQ(session->state().get(), S::notRecognized);
}

TEST_F(UnlockTest, WithoutEyeMeasurementsTheChallengeUsesTheAssumedOpenEye) {
  session->start();
  for (int index = 0; index < 3; ++index) {
    // A face with no eye measurement still matches; the challenge then calibrates from an assumed
    // open-eye value, giving 0.144 and 0.124.
    frame(AnalyzedFace{FaceGuidance::valid, crop(), std::nullopt, {}});
    printing->answerDistances(matching);
  }
  EXPECT_NEAR(session->liveness().openThreshold(), 0.144, 1e-9);
  EXPECT_NEAR(session->liveness().closedThreshold(), 0.124, 1e-9);
}

TEST_F(UnlockTest, AfterSuccessFurtherFramesAreIgnored) {
  session->start();
  reachBlinkChallenge();
  for (const double eyes : {0.3, 0.3, 0.1, 0.3, 0.3}) frame(usable(eyes));
  printing->answerDistances(matching);
  ASSERT_TRUE(session->unlocked().get());
  // After unlocking, the camera's frame slot refuses new frames.
  EXPECT_FALSE(camera->slot.deliver(CameraFrame{})) << "the session left the camera";
}

}  // namespace
}  // namespace nivora::testing
