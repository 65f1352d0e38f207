#pragma once

#include <optional>

#include "support/clock.h"

namespace nivora {

// A blink detector fed with the eye openness of successive frames: it passes once it has seen the
// eyes open, then closed, then open again, within a time limit. A plain value; the time is passed
// in.
class LivenessDetector {
 public:
  enum class State { waitingForOpen, waitingForClosed, waitingForReopen, passed };

  // An absent closed-confirmation count means the same count as for open eyes.
  LivenessDetector(int confirmationFrames, std::optional<int> closedConfirmationFrames, double timeout,
                   double openThreshold, double closedThreshold);

  void reset();
  // Feeds one frame's eye openness (absent when the eyes could not be measured); returns the new
  // state.
  State observe(std::optional<double> eyeOpenness, TimePoint now);

  State state() const { return state_; }
  int consecutiveFrames() const { return consecutiveFrames_; }
  std::optional<TimePoint> startedAt() const { return startedAt_; }
  int confirmationFrames() const { return confirmationFrames_; }
  int closedConfirmationFrames() const { return closedConfirmationFrames_; }
  double timeout() const { return timeout_; }
  double openThreshold() const { return openThreshold_; }
  double closedThreshold() const { return closedThreshold_; }

 private:
  State state_ = State::waitingForOpen;
  int consecutiveFrames_ = 0;
  std::optional<TimePoint> startedAt_;
  int confirmationFrames_;
  int closedConfirmationFrames_;
  double timeout_;
  double openThreshold_;
  double closedThreshold_;
};

}  // namespace nivora
