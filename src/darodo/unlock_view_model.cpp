/*
 * Runs one face verification session. `start` loads the enrolled prints and installs a frame
 * handler; `consume` takes each analysed frame and asks the feature print service for distances,
 * and `comparisonDidFinish` acts on the answer. After `requiredConsistentFrames` matches in a row,
 * a blink challenge begins, with a detector calibrated from the matched frames' eye openness. The
 * frame that completes the blink is compared once more before the session unlocks. Each `start`
 * takes a new session identifier, which the frame handler and comparison callbacks carry, so
 * answers from a stopped or earlier run are dropped.
 */
#include "darodo/unlock_view_model.h"

#include <cmath>

#include "recognition/liveness_calibration.h"

namespace nivora {

std::string_view toString(UnlockState state) {
  switch (state) {
    case UnlockState::lookingForFace:
      return "lookingForFace";
    case UnlockState::faceFound:
      return "faceFound";
    case UnlockState::blinkOnce:
      return "blinkOnce";
    case UnlockState::checking:
      return "checking";
    case UnlockState::unlocked:
      return "unlocked";
    case UnlockState::notRecognized:
      return "notRecognized";
  }
  // Reached only for a value outside the enumerators, such as one cast from an integer.
  return "unknown";
}

MatchPolicy UnlockViewModel::defaultPolicy(const Preferences& preferences) {
  const auto stored = preferences.value(thresholdPreferenceKey);
  // A stored value that is not a number falls back just like a missing one.
  const auto number = stored ? stored->asNumber() : std::nullopt;
  // For example, a stored 10 gives a threshold of 10.0f, and no stored value gives
  // `MatchPolicy::defaultThreshold`.
  return MatchPolicy(number ? static_cast<float>(*number) : MatchPolicy::defaultThreshold);
}

std::string UnlockViewModel::blinkInstruction(LivenessDetector::State state) {
  switch (state) {
    case LivenessDetector::State::waitingForOpen:
      return "Keep both eyes open";
    case LivenessDetector::State::waitingForClosed:
      return "Now close both eyes";
    case LivenessDetector::State::waitingForReopen:
      return "Open both eyes again";
    case LivenessDetector::State::passed:
      return "Blink confirmed";
  }
  return "Keep both eyes open";
}

std::shared_ptr<UnlockViewModel> UnlockViewModel::create(std::shared_ptr<CameraControl> camera,
                                                         std::shared_ptr<FaceProfileStore> store,
                                                         std::shared_ptr<FeaturePrinting> featurePrintService,
                                                         const FaceAnalyzerFactory& makeAnalyzer, MatchPolicy policy,
                                                         std::shared_ptr<const Clock> clock) {
  // Built with `new` because the constructor is private, which `make_shared` cannot reach. Shared
  // ownership is required because `start` and `checkIdentity` use `weak_from_this`. The analyzer
  // is made here with `analysisInterval`, 100 ms.
  return std::shared_ptr<UnlockViewModel>(new UnlockViewModel(std::move(camera), std::move(store),
                                                              std::move(featurePrintService),
                                                              makeAnalyzer(analysisInterval), policy, std::move(clock)));
}

UnlockViewModel::UnlockViewModel(std::shared_ptr<CameraControl> camera, std::shared_ptr<FaceProfileStore> store,
                                 std::shared_ptr<FeaturePrinting> featurePrintService,
                                 std::shared_ptr<FaceAnalysis> analyzer, MatchPolicy policy,
                                 std::shared_ptr<const Clock> clock)
    : camera_(std::move(camera)),
      analyzer_(std::move(analyzer)),
      featurePrintService_(std::move(featurePrintService)),
      store_(std::move(store)),
      clock_(std::move(clock)),
      policy_(policy),
      liveness_(makeDefaultLivenessDetector()),
      blinkInstruction_(blinkInstruction(LivenessDetector::State::waitingForOpen)) {}

void UnlockViewModel::start() {
  auto loaded = store_->load();
  // A load error ends things before any session identifier is taken, so `isRunning` stays false
  // and the camera is never started.
  if (!loaded) {
    diagnostics_.set(loaded.error().message());
    state_.set(UnlockState::notRecognized);
    return;
  }
  // A load that succeeds without a profile is treated as an empty list and reported as no profile.
  enrolled_ = loaded->value_or(std::vector<FeaturePrint>{});
  if (enrolled_.empty()) {
    diagnostics_.set(noProfileMessage);
    state_.set(UnlockState::notRecognized);
    return;
  }
  // Each run gets a fresh identifier, and the handler below captures it, so late frames of a
  // previous run fail the check in `consume`.
  const std::uint64_t sessionID = nextSessionID_++;
  activeSessionID_ = sessionID;
  consecutiveMatches_ = 0;
  matchedEyeOpenness_.clear();
  isCheckingFrame_ = false;
  isBlinkChallengeActive_ = false;
  liveness_.reset();
  blinkInstruction_.set(blinkInstruction(LivenessDetector::State::waitingForOpen));
  state_.set(UnlockState::lookingForFace);
  unlocked_.set(false);
  diagnostics_.set(std::nullopt);

  // The handler holds the view model weakly, so the camera never keeps it alive; the analyzer is
  // captured by value instead of through `self`.
  std::weak_ptr<UnlockViewModel> weak = weak_from_this();
  // Runs on the camera's output queue: it touches only the analyzer and the run identifier.
  camera_->setFrameHandler([weak, analyzer = analyzer_, sessionID](const CameraFrame& frame) {
    if (weak.expired()) return;
    analyzer->analyze(frame, [weak, sessionID](AnalyzedFace analysis) {
      if (auto self = weak.lock()) self->consume(analysis, sessionID);
    });
  });
  camera_->requestAndStart();
}

void UnlockViewModel::stop() {
  // Clearing the identifier makes every pending frame or comparison answer fail its session check,
  // because `nullopt` equals no identifier.
  activeSessionID_.reset();
  isCheckingFrame_ = false;
  isBlinkChallengeActive_ = false;
  camera_->removeFrameHandler();
  camera_->stop();
}

void UnlockViewModel::consume(const AnalyzedFace& analysis, std::uint64_t sessionID) {
  if (activeSessionID_ != sessionID) return;
  // A frame without a valid face or crop restarts the match count and any blink challenge.
  if (analysis.guidance != FaceGuidance::valid || !analysis.crop) {
    resetForLostFace();
    return;
  }
  // While a comparison is pending, frames are skipped rather than queued.
  if (isCheckingFrame_) return;
  // During the challenge every frame feeds the detector, and only the frame that makes it report
  // `passed` is compared, as the final verification.
  if (isBlinkChallengeActive_) {
    state_.set(UnlockState::blinkOnce);
    observeBlink(analysis.eyeOpenness);
    if (liveness_.state() == LivenessDetector::State::passed) {
      state_.set(UnlockState::checking);
      isCheckingFrame_ = true;
      checkIdentity(*analysis.crop, analysis.eyeOpenness, sessionID, true);
    }
    return;
  }
  state_.set(UnlockState::checking);
  isCheckingFrame_ = true;
  checkIdentity(*analysis.crop, analysis.eyeOpenness, sessionID, false);
}

void UnlockViewModel::checkIdentity(const Image& crop, std::optional<double> eyeOpenness, std::uint64_t sessionID,
                                    bool isFinalVerification) {
  std::weak_ptr<UnlockViewModel> weak = weak_from_this();
  featurePrintService_->distancesAsync(
      crop, enrolled_, [weak, sessionID, eyeOpenness, isFinalVerification](auto result) {
        auto self = weak.lock();
        // Dropped if the session was stopped or restarted while the comparison ran.
        if (!self || self->activeSessionID_ != sessionID) return;
        self->comparisonDidFinish(result, eyeOpenness, isFinalVerification);
      });
}

void UnlockViewModel::comparisonDidFinish(const std::expected<std::vector<float>, std::error_code>& result,
                                          std::optional<double> eyeOpenness, bool isFinalVerification) {
  // Cleared first, also on failure, so the next frame can be compared.
  isCheckingFrame_ = false;
  // A failed comparison is handled as a lost face, with a diagnostic shown.
  if (!result) {
    diagnostics_.set(comparisonFailedMessage);
    resetForLostFace();
    return;
  }
  // A mismatch ends the streak and any challenge but not the session, so the next valid frame
  // starts counting again.
  if (!policy_.matches(*result)) {
    consecutiveMatches_ = 0;
    matchedEyeOpenness_.clear();
    isBlinkChallengeActive_ = false;
    liveness_.reset();
    state_.set(UnlockState::notRecognized);
    return;
  }
  if (isFinalVerification) {
    // The face may have been lost while the comparison ran; then the challenge is over.
    if (isBlinkChallengeActive_ && liveness_.state() == LivenessDetector::State::passed) {
      state_.set(UnlockState::unlocked);
      unlocked_.set(true);
      stop();
    }
    return;
  }
  // Only finite, positive openness values calibrate the detector. The window keeps the latest
  // `requiredConsistentFrames` values: with 3, a fourth value drops the oldest.
  if (eyeOpenness && std::isfinite(*eyeOpenness) && *eyeOpenness > 0) {
    matchedEyeOpenness_.push_back(*eyeOpenness);
    if (static_cast<int>(matchedEyeOpenness_.size()) > policy_.requiredConsistentFrames) {
      matchedEyeOpenness_.erase(matchedEyeOpenness_.begin());
    }
  }
  ++consecutiveMatches_;
  // With three required frames, the first two matches show `faceFound` and the third starts the
  // challenge.
  if (consecutiveMatches_ < policy_.requiredConsistentFrames) {
    state_.set(UnlockState::faceFound);
    return;
  }
  isBlinkChallengeActive_ = true;
  // The third matched frame also counts as the first blink observation.
  liveness_ = makeCalibratedLivenessDetector(matchedEyeOpenness_);
  state_.set(UnlockState::blinkOnce);
  observeBlink(eyeOpenness);
}

void UnlockViewModel::observeBlink(std::optional<double> eyeOpenness) {
  // The detector's state after this observation picks the instruction shown.
  const auto next = liveness_.observe(eyeOpenness, clock_->now());
  blinkInstruction_.set(blinkInstruction(next));
}

// The blink instruction also goes back to its first step.
void UnlockViewModel::resetForLostFace() {
  consecutiveMatches_ = 0;
  matchedEyeOpenness_.clear();
  isBlinkChallengeActive_ = false;
  liveness_.reset();
  blinkInstruction_.set(blinkInstruction(LivenessDetector::State::waitingForOpen));
  state_.set(UnlockState::lookingForFace);
}

}  // namespace nivora
