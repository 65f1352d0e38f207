#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/camera_frame.h"
#include "platform/face_engine.h"
#include "recognition/analyzed_face.h"
#include "recognition/face_analysis.h"
#include "support/clock.h"
#include "support/main_queue.h"
#include "support/serial_queue.h"

namespace nivora {

// Turns camera frames into analysed faces: one face or not, big enough, near the centre, a padded
// crop of it and how open its eyes are. Throttles itself: a frame that arrives sooner than
// `interval` after the start of the last analysed frame is dropped without an answer. All engine
// work runs on the analyzer's own serial queue; answers arrive on the main queue.
//
// Lives in a shared_ptr (work holds it weakly; work queued for an analyzer that is gone ends
// without an answer).
class FaceAnalyzer : public FaceAnalysis, public std::enable_shared_from_this<FaceAnalyzer> {
 public:
  static constexpr const char* queueLabel = "NivoraDarodo.face.analysis";
  // A face box narrower or lower than this fraction of the frame is too small.
  static constexpr double minimumFaceFraction = 0.07;
  // A face box whose centre is this far or farther from the frame centre (as a fraction of the
  // frame, on either axis) is off centre.
  static constexpr double maximumCenterOffset = 0.42;
  // The crop extends the face box by this fraction of its size on every side.
  static constexpr double cropPadding = 0.18;

  FaceAnalyzer(Duration interval, std::shared_ptr<FaceEngine> engine, std::shared_ptr<const Clock> clock,
               std::shared_ptr<SerialQueue> queue, std::shared_ptr<MainQueue> mainQueue);

  // Returns at once; may be called from any thread. `completion` runs on the main queue at most
  // once, and not at all when the frame is throttled, carries no image, or the analyzer is gone.
  void analyze(const CameraFrame& frame, std::function<void(AnalyzedFace)> completion) override;

  Duration interval() const { return interval_; }

  // The crop rectangle in pixels for a face box normalised to a `width` by `height` frame: the box
  // grown by cropPadding of its size on each side, clipped to the frame, rounded outward to whole
  // pixels.
  static Rect paddedRect(const Rect& normalizedBox, int width, int height);

  // Mean height-to-width ratio of the two eye contours, or nothing when either eye cannot be
  // measured (no landmarks, fewer than 4 points, or no width).
  static std::optional<double> eyeOpenness(const FaceObservation& face);

 private:
  void work(const CameraFrame& frame, std::function<void(AnalyzedFace)>& completion);
  AnalyzedFace result(const std::vector<FaceObservation>& faces, const Image& image);

  const Duration interval_;
  const std::shared_ptr<FaceEngine> engine_;
  const std::shared_ptr<const Clock> clock_;
  const std::shared_ptr<SerialQueue> queue_;
  const std::shared_ptr<MainQueue> mainQueue_;
  // Start of the last frame that passed the throttle; read and written on queue_ only.
  std::optional<TimePoint> lastAnalysis_;
};

}  // namespace nivora
