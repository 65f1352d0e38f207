/*
 * Runs a blink check one frame at a time. observe counts consecutive frames that meet the current
 * state's threshold and moves to the next state once that count reaches the required number. A
 * missing measurement, or a frame arriving past the time limit, starts the check over.
 */
#include "recognition/liveness_detector.h"

namespace nivora {

LivenessDetector::LivenessDetector(int confirmationFrames, std::optional<int> closedConfirmationFrames,
                                   double timeout, double openThreshold, double closedThreshold)
    : confirmationFrames_(confirmationFrames),
      closedConfirmationFrames_(closedConfirmationFrames.value_or(confirmationFrames)),
      timeout_(timeout),
      openThreshold_(openThreshold),
      closedThreshold_(closedThreshold) {}

void LivenessDetector::reset() {
  state_ = State::waitingForOpen;
  consecutiveFrames_ = 0;
  startedAt_.reset();
}

LivenessDetector::State LivenessDetector::observe(std::optional<double> eyeOpenness, TimePoint now) {
  if (!eyeOpenness) {
    reset();
    return state_;
  }
  // Exactly `timeout` seconds after the start does not start over.
  if (startedAt_ && toSeconds(now - *startedAt_) > timeout_) reset();
  // The time limit is measured from the first measured frame after a reset, so a reset caused by
  // the timeout restarts the clock at this same frame.
  if (!startedAt_) startedAt_ = now;

  const double e = *eyeOpenness;
  int required = 0;
  switch (state_) {
    case State::passed:
      return state_;
    case State::waitingForClosed:
      consecutiveFrames_ = e <= closedThreshold_ ? consecutiveFrames_ + 1 : 0;
      required = closedConfirmationFrames_;
      break;
    case State::waitingForOpen:
    case State::waitingForReopen:
      consecutiveFrames_ = e >= openThreshold_ ? consecutiveFrames_ + 1 : 0;
      required = confirmationFrames_;
      break;
  }
  if (consecutiveFrames_ < required) return state_;

  consecutiveFrames_ = 0;
  // This relies on the enum's declared order of open, closed, reopen, passed; passed is never
  // advanced because its case returns earlier.
  state_ = static_cast<State>(static_cast<int>(state_) + 1);
  return state_;
}

}  // namespace nivora
