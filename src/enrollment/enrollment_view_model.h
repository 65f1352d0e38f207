#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "camera/camera_control.h"
#include "recognition/face_analysis.h"
#include "recognition/face_guidance.h"
#include "recognition/feature_printing.h"
#include "storage/face_profile_store.h"
#include "support/clock.h"
#include "support/signal.h"

namespace nivora {

// One guided enrolment: analysed frames in, five feature prints out, saved as the face profile.
// Samples are taken automatically once three consecutive analysed frames show one usable face, at
// least 0.9 s after the previous sample. No image is kept: only the feature prints, in memory,
// then in the keyring. Main thread.
class EnrollmentViewModel : public std::enable_shared_from_this<EnrollmentViewModel> {
 public:
  static constexpr int requiredSamples = 5;
  static constexpr Duration analysisInterval = std::chrono::milliseconds(200);
  static constexpr Duration sampleSpacing = std::chrono::milliseconds(900);
  static constexpr int stableFramesForSample = 3;
  static constexpr const char* featurePrintFailedMessage =
      "This camera frame could not form a local face representation. Move a little closer, hold still, then try "
      "again.";
  static constexpr const char* saveFailedPrefix =
      "Face samples were captured, but the profile could not be saved securely. No password was requested. ";

  static std::shared_ptr<EnrollmentViewModel> create(std::shared_ptr<CameraControl> camera,
                                                     std::shared_ptr<FaceProfileStore> store,
                                                     std::shared_ptr<FeaturePrinting> featurePrintService,
                                                     const FaceAnalyzerFactory& makeAnalyzer,
                                                     std::shared_ptr<const Clock> clock);

  // Begins or resumes a capture run (not once five samples are held or the profile is saved).
  void start();
  // Ends the run and turns the camera off; the samples so far are kept.
  void stop();

  const Published<FaceGuidance>& guidance() const { return guidance_; }
  const Published<bool>& isComplete() const { return isComplete_; }
  const Published<std::optional<std::string>>& errorMessage() const { return errorMessage_; }
  const Published<int>& sampleCount() const { return sampleCount_; }
  const Published<int>& captureEvent() const { return captureEvent_; }
  const Published<bool>& isCapturingSample() const { return isCapturingSample_; }
  // The screen clears the message when its alert is dismissed.
  void clearErrorMessage() { errorMessage_.set(std::nullopt); }
  // The direction for the next sample (advice only: head pose is not measured).
  std::string poseInstruction() const;
  // The direction for the sample after `sampleCount` samples.
  static std::string poseInstruction(int sampleCount);
  bool isRunning() const { return activeCaptureID_.has_value(); }

 private:
  EnrollmentViewModel(std::shared_ptr<CameraControl> camera, std::shared_ptr<FaceProfileStore> store,
                      std::shared_ptr<FeaturePrinting> featurePrintService, std::shared_ptr<FaceAnalysis> analyzer,
                      std::shared_ptr<const Clock> clock);
  void consume(const AnalyzedFace& analysis, std::uint64_t captureID);
  void sampleDidFinish(std::expected<FeaturePrint, std::error_code> result, std::uint64_t captureID);

  const std::shared_ptr<CameraControl> camera_;
  const std::shared_ptr<FaceAnalysis> analyzer_;
  const std::shared_ptr<FeaturePrinting> featurePrintService_;
  const std::shared_ptr<FaceProfileStore> store_;
  const std::shared_ptr<const Clock> clock_;

  std::vector<FeaturePrint> samples_;
  int stableFrames_ = 0;
  bool isProcessingSample_ = false;
  std::optional<TimePoint> lastCaptureAt_;
  std::optional<std::uint64_t> activeCaptureID_;
  std::uint64_t nextCaptureID_ = 1;

  Published<FaceGuidance> guidance_{FaceGuidance::noFace};
  Published<bool> isComplete_{false};
  Published<std::optional<std::string>> errorMessage_;
  Published<int> sampleCount_{0};
  Published<int> captureEvent_{0};
  Published<bool> isCapturingSample_{false};
};

}  // namespace nivora
