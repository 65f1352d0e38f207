#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "camera/camera_control.h"
#include "darodo/unlock_state.h"
#include "platform/preferences.h"
#include "recognition/face_analysis.h"
#include "recognition/feature_printing.h"
#include "recognition/liveness_detector.h"
#include "recognition/match_policy.h"
#include "storage/face_profile_store.h"
#include "support/clock.h"
#include "support/signal.h"

namespace nivora {

// One verification: the enrolled profile is loaded, three consecutive live frames must match it,
// then a blink (thresholds calibrated to the user's own open eyes), and the blinking frame must
// match once more. Every answer carries the run it belongs to; answers of an earlier run are
// dropped. Main thread.
class UnlockViewModel : public std::enable_shared_from_this<UnlockViewModel> {
 public:
  static constexpr Duration analysisInterval = std::chrono::milliseconds(100);
  static constexpr const char* thresholdPreferenceKey = "matchDistanceThreshold";
  static constexpr const char* noProfileMessage = "No enrolled face profile was found.";
  static constexpr const char* comparisonFailedMessage = "The current camera frame could not be compared.";

  // The match policy of a session: the threshold from the "matchDistanceThreshold" preference
  // when it holds a number, else 12.0; three frames in a row.
  static MatchPolicy defaultPolicy(const Preferences& preferences);
  static std::string blinkInstruction(LivenessDetector::State state);

  static std::shared_ptr<UnlockViewModel> create(std::shared_ptr<CameraControl> camera,
                                                 std::shared_ptr<FaceProfileStore> store,
                                                 std::shared_ptr<FeaturePrinting> featurePrintService,
                                                 const FaceAnalyzerFactory& makeAnalyzer, MatchPolicy policy,
                                                 std::shared_ptr<const Clock> clock);

  void start();
  // Ends the run; the published values keep their last values.
  void stop();

  const Published<UnlockState>& state() const { return state_; }
  const Published<bool>& unlocked() const { return unlocked_; }
  const Published<std::optional<std::string>>& diagnostics() const { return diagnostics_; }
  const Published<std::string>& blinkInstruction() const { return blinkInstruction_; }

  const MatchPolicy& policy() const { return policy_; }
  const LivenessDetector& liveness() const { return liveness_; }
  bool isRunning() const { return activeSessionID_.has_value(); }

 private:
  UnlockViewModel(std::shared_ptr<CameraControl> camera, std::shared_ptr<FaceProfileStore> store,
                  std::shared_ptr<FeaturePrinting> featurePrintService, std::shared_ptr<FaceAnalysis> analyzer,
                  MatchPolicy policy, std::shared_ptr<const Clock> clock);

  void consume(const AnalyzedFace& analysis, std::uint64_t sessionID);
  void checkIdentity(const Image& crop, std::optional<double> eyeOpenness, std::uint64_t sessionID,
                     bool isFinalVerification);
  void comparisonDidFinish(const std::expected<std::vector<float>, std::error_code>& result,
                           std::optional<double> eyeOpenness, bool isFinalVerification);
  void resetForLostFace();
  void observeBlink(std::optional<double> eyeOpenness);

  const std::shared_ptr<CameraControl> camera_;
  const std::shared_ptr<FaceAnalysis> analyzer_;
  const std::shared_ptr<FeaturePrinting> featurePrintService_;
  const std::shared_ptr<FaceProfileStore> store_;
  const std::shared_ptr<const Clock> clock_;
  const MatchPolicy policy_;

  std::vector<FeaturePrint> enrolled_;
  int consecutiveMatches_ = 0;
  std::vector<double> matchedEyeOpenness_;
  LivenessDetector liveness_;
  bool isCheckingFrame_ = false;
  bool isBlinkChallengeActive_ = false;
  std::optional<std::uint64_t> activeSessionID_;
  std::uint64_t nextSessionID_ = 1;

  Published<UnlockState> state_{UnlockState::lookingForFace};
  Published<bool> unlocked_{false};
  Published<std::optional<std::string>> diagnostics_;
  Published<std::string> blinkInstruction_;
};

}  // namespace nivora
