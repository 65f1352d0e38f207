/*
 * Drives a liveness detector with timed eye-openness readings on a fake clock and checks the state
 * it reports after each reading, then checks how calibration from open-eye measurements sets its
 * thresholds. Each blink case gets a fresh default detector and is replayed through play, which
 * names the case and frame in any failure. The reset test checks that progress, the frame count
 * and the start time all clear, and that an absent reading straight after a fresh start leaves no
 * start time. The calibration cases check both thresholds against the middle usable measurement
 * and check that the frame counts, timeout and starting state are unchanged.
 */
#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "recognition/liveness_calibration.h"
#include "recognition/liveness_detector.h"
#include "tests/doubles/fake_clock.h"

namespace nivora {
namespace {

using testing::FakeClock;
using State = LivenessDetector::State;

// One reading for the detector: when it arrives, the measured openness or nullopt when no eyes
// were measured, and the state observe must return for it.
struct Observation {
  double at;  // seconds from the clock's start
  std::optional<double> eyeOpenness;
  State expected;
};

// Every reading goes to the same detector in order, so each expected state depends on all earlier
// frames of the case; failures report the zero-based frame index.
void play(LivenessDetector& detector, const std::vector<Observation>& observations, const std::string& name) {
  for (std::size_t i = 0; i < observations.size(); ++i) {
    const auto& o = observations[i];
    // FakeClock::at turns seconds into a time point, so the timeout cases jump past 8 seconds
    // without waiting.
    EXPECT_EQ(detector.observe(o.eyeOpenness, FakeClock::at(o.at)), o.expected) << name << ", frame " << i;
  }
}

TEST(LivenessDetector, BlinkTransitions) {
  using enum State;
  struct Case {
    std::string name;
    std::vector<Observation> observations;
  };
  // As the cases show for the default detector, 0.25 counts as open, 0.10, 0.12 and below as
  // closed, and 0.15 as neither. Two open frames lead to waitingForClosed, one closed frame to
  // waitingForReopen, and two reopened frames to passed. The 8-second timeout runs from the first
  // frame: at 8.0 the run goes on, at 8.5 it starts over with that frame counted as the first open
  // one.
  const std::vector<Case> cases{
      {"a blink passes",
       {{0.0, 0.25, waitingForOpen},
        {0.1, 0.25, waitingForClosed},
        {0.2, 0.10, waitingForReopen},
        {0.3, 0.25, waitingForReopen},
        {0.4, 0.25, passed}}},
      {"a value between the thresholds breaks the open run",
       {{0.0, 0.25, waitingForOpen}, {0.1, 0.15, waitingForOpen}, {0.2, 0.25, waitingForOpen}}},
      {"a value between the thresholds does not count as closed",
       {{0.0, 0.25, waitingForOpen},
        {0.1, 0.25, waitingForClosed},
        {0.2, 0.15, waitingForClosed},
        {0.3, 0.12, waitingForReopen}}},
      {"an absent value starts over, even while waiting for reopening",
       {{0.0, 0.25, waitingForOpen},
        {0.1, 0.25, waitingForClosed},
        {0.2, 0.10, waitingForReopen},
        {0.3, std::nullopt, waitingForOpen},
        {0.4, 0.25, waitingForOpen},
        {0.5, 0.25, waitingForClosed}}},
      {"exactly the timeout does not start over",
       {{0.0, 0.25, waitingForOpen}, {8.0, 0.25, waitingForClosed}}},
      {"a frame after the timeout starts over and counts as the first frame",
       {{0.0, 0.25, waitingForOpen},
        {0.1, 0.25, waitingForClosed},
        {8.5, 0.25, waitingForOpen},
        {8.6, 0.25, waitingForClosed}}},
      {"passed stays passed within the timeout, then starts over",
       {{0.0, 0.25, waitingForOpen},
        {0.1, 0.25, waitingForClosed},
        {0.2, 0.05, waitingForReopen},
        {0.3, 0.25, waitingForReopen},
        {0.4, 0.25, passed},
        {5.0, 0.01, passed},
        {8.1, 0.25, waitingForOpen}}},
  };
  // A fresh detector per case, so no progress or start time carries over between cases.
  for (const auto& c : cases) {
    auto detector = makeDefaultLivenessDetector();
    play(detector, c.observations, c.name);
  }
}

TEST(LivenessDetector, ResetClearsProgressAndStartTime) {
  auto detector = makeDefaultLivenessDetector();
  // Two open frames reach waitingForClosed, which gives reset some progress to clear.
  detector.observe(0.25, FakeClock::at(0));
  detector.observe(0.25, FakeClock::at(0.1));
  ASSERT_EQ(detector.state(), State::waitingForClosed);
  detector.reset();
  EXPECT_EQ(detector.state(), State::waitingForOpen);
  EXPECT_EQ(detector.consecutiveFrames(), 0);
  EXPECT_FALSE(detector.startedAt());

  // After reset, an open frame at 3 s starts a new run, and the absent reading at 3.1 s starts
  // over again, so no start time is kept.
  detector.observe(0.25, FakeClock::at(3));
  detector.observe(std::nullopt, FakeClock::at(3.1));
  EXPECT_FALSE(detector.startedAt());
}

TEST(LivenessCalibration, ThresholdsFollowTheMiddleOpenEyeMeasurement) {
  struct Case {
    std::string name;
    std::vector<double> measurements;
    double open;
    double closed;
  };
  // The expected open threshold is 0.8 times the middle usable measurement, with 0.18 used when
  // there is none, and it is never below 0.05. Closed is 0.72 times that value, never below 0.025,
  // and never closer than 0.02 to open. For 0.18, 0.72 × 0.18 = 0.1296 is lowered to 0.144 − 0.02
  // = 0.124. For 0.01, 0.0072 is raised to 0.025, which is already below 0.05 − 0.02 = 0.03.
  // Negative, zero and NaN values are dropped, so only 0.3 is left, giving 0.24 and 0.216.
  const std::vector<Case> cases{
      {"three values: the middle one", {0.30, 0.26, 0.28}, 0.8 * 0.28, 0.72 * 0.28},
      {"even count: the upper middle", {0.2, 0.4, 0.3, 0.1}, 0.8 * 0.3, 0.72 * 0.3},
      {"none: as for 0.18, closed kept 0.02 below open", {}, 0.144, 0.124},
      {"tiny eyes: open at least 0.05", {0.04}, 0.05, 0.72 * 0.04},
      {"very tiny: closed candidate 0.025, then 0.02 below open", {0.01}, 0.05, 0.025},
      {"unusable values are ignored", {0.3, -1.0, 0.0, std::numeric_limits<double>::quiet_NaN()}, 0.24, 0.216},
  };
  // Calibration changes only the thresholds: in every case the frame counts, the 8-second timeout
  // and the starting state are those of the default detector.
  for (const auto& c : cases) {
    const auto detector = makeCalibratedLivenessDetector(c.measurements);
    EXPECT_NEAR(detector.openThreshold(), c.open, 1e-12) << c.name;
    EXPECT_NEAR(detector.closedThreshold(), c.closed, 1e-12) << c.name;
    EXPECT_EQ(detector.confirmationFrames(), 2) << c.name;
    EXPECT_EQ(detector.closedConfirmationFrames(), 1) << c.name;
    EXPECT_EQ(detector.timeout(), 8.0) << c.name;
    EXPECT_EQ(detector.state(), State::waitingForOpen) << c.name;
  }
}

}  // namespace
}  // namespace nivora
