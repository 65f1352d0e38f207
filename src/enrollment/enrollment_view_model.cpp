/*
 * Captures an enrolment profile. `start` installs a frame handler tagged with a new capture
 * identifier, and `consume` counts consecutive usable frames. After `stableFramesForSample` such
 * frames, once `sampleSpacing` has passed since the last sample, it requests one feature print.
 * `sampleDidFinish` appends the print and, at `requiredSamples`, stops the camera and saves all
 * prints to the store. `isProcessingSample_` keeps a second request from starting while one is
 * pending.
 */
#include "enrollment/enrollment_view_model.h"

namespace nivora {

std::shared_ptr<EnrollmentViewModel> EnrollmentViewModel::create(std::shared_ptr<CameraControl> camera,
                                                                 std::shared_ptr<FaceProfileStore> store,
                                                                 std::shared_ptr<FeaturePrinting> featurePrintService,
                                                                 const FaceAnalyzerFactory& makeAnalyzer,
                                                                 std::shared_ptr<const Clock> clock) {
  // The analyzer here is made with a 200 ms interval.
  return std::shared_ptr<EnrollmentViewModel>(new EnrollmentViewModel(std::move(camera), std::move(store),
                                                                      std::move(featurePrintService),
                                                                      makeAnalyzer(analysisInterval), std::move(clock)));
}

EnrollmentViewModel::EnrollmentViewModel(std::shared_ptr<CameraControl> camera, std::shared_ptr<FaceProfileStore> store,
                                         std::shared_ptr<FeaturePrinting> featurePrintService,
                                         std::shared_ptr<FaceAnalysis> analyzer, std::shared_ptr<const Clock> clock)
    : camera_(std::move(camera)),
      analyzer_(std::move(analyzer)),
      featurePrintService_(std::move(featurePrintService)),
      store_(std::move(store)),
      clock_(std::move(clock)) {}

// `sampleCount_` counts the prints already held, so this is the pose for the next sample.
std::string EnrollmentViewModel::poseInstruction() const { return poseInstruction(sampleCount_.get()); }

std::string EnrollmentViewModel::poseInstruction(int sampleCount) {
  switch (sampleCount) {
    case 0:
      return "Look straight at the camera";
    case 1:
      return "Turn slightly to your left";
    case 2:
      return "Turn slightly to your right";
    case 3:
      return "Look forward with a relaxed expression";
    default:
      // Used for four or more samples held, which covers the fifth sample.
      return "One final straight-ahead sample";
  }
}

void EnrollmentViewModel::start() {
  // Does nothing once five prints are held or the profile is saved. Each call takes a new
  // identifier, so answers tagged with an earlier one are dropped.
  if (static_cast<int>(samples_.size()) >= requiredSamples || isComplete_.get()) return;
  const std::uint64_t captureID = nextCaptureID_++;
  activeCaptureID_ = captureID;
  std::weak_ptr<EnrollmentViewModel> weak = weak_from_this();
  // Runs on the camera's output queue: it touches only the analyzer, never the session's state.
  camera_->setFrameHandler([weak, analyzer = analyzer_, captureID](const CameraFrame& frame) {
    if (weak.expired()) return;
    analyzer->analyze(frame, [weak, captureID](AnalyzedFace analysis) {
      if (auto self = weak.lock()) self->consume(analysis, captureID);
    });
  });
  camera_->requestAndStart();
}

void EnrollmentViewModel::stop() {
  // `lastCaptureAt_` is kept, so the spacing still applies to the first sample of a resumed run.
  activeCaptureID_.reset();
  stableFrames_ = 0;
  isProcessingSample_ = false;
  isCapturingSample_.set(false);
  camera_->removeFrameHandler();
  camera_->stop();
}

void EnrollmentViewModel::consume(const AnalyzedFace& analysis, std::uint64_t captureID) {
  if (activeCaptureID_ != captureID) return;
  // Guidance is published for every frame of the current run, usable or not.
  guidance_.set(analysis.guidance);
  const bool usable = analysis.guidance == FaceGuidance::valid && analysis.crop &&
                      static_cast<int>(samples_.size()) < requiredSamples && !isComplete_.get();
  if (!usable) {
    // Any unusable frame restarts the stable count.
    stableFrames_ = 0;
    return;
  }
  ++stableFrames_;
  const auto now = clock_->now();
  // The first sample ever taken has no spacing to wait for.
  const bool spaced = !lastCaptureAt_ || now - *lastCaptureAt_ >= sampleSpacing;
  if (stableFrames_ < stableFramesForSample || isProcessingSample_ || !spaced) return;

  // The count restarts with each request, so the next sample needs three fresh stable frames.
  stableFrames_ = 0;
  isProcessingSample_ = true;
  isCapturingSample_.set(true);
  std::weak_ptr<EnrollmentViewModel> weak = weak_from_this();
  featurePrintService_->makeFeaturePrintAsync(*analysis.crop, [weak, captureID](auto result) {
    if (auto self = weak.lock()) self->sampleDidFinish(std::move(result), captureID);
  });
}

void EnrollmentViewModel::sampleDidFinish(std::expected<FeaturePrint, std::error_code> result,
                                          std::uint64_t captureID) {
  // `stop` clears the identifier, so a print still pending when the run stops is discarded here.
  if (activeCaptureID_ != captureID) return;  // a result of an earlier run
  isProcessingSample_ = false;
  isCapturingSample_.set(false);
  // A failure keeps the run going; three more stable frames lead to another attempt.
  if (!result) {
    errorMessage_.set(featurePrintFailedMessage);
    return;
  }
  if (static_cast<int>(samples_.size()) >= requiredSamples) return;
  samples_.push_back(std::move(*result));
  sampleCount_.set(static_cast<int>(samples_.size()));
  captureEvent_.set(captureEvent_.get() + 1);
  lastCaptureAt_ = clock_->now();
  if (static_cast<int>(samples_.size()) != requiredSamples) return;

  stop();  // the camera goes off before anything is written
  // When saving fails, the five prints stay in memory and `isComplete_` stays false, and `start`
  // returns early because five prints are held.
  if (const auto saved = store_->save(samples_); saved) {
    isComplete_.set(true);
  } else {
    errorMessage_.set(std::string(saveFailedPrefix) + saved.error().message());
  }
}

}  // namespace nivora
