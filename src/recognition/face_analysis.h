#pragma once

#include <functional>
#include <memory>

#include "platform/camera_frame.h"
#include "recognition/analyzed_face.h"
#include "support/clock.h"

namespace nivora {

// What a session needs of a face analyzer: frames in (from any thread), at most one answer per
// frame on the main queue.
class FaceAnalysis {
 public:
  virtual ~FaceAnalysis() = default;
  virtual void analyze(const CameraFrame& frame, std::function<void(AnalyzedFace)> completion) = 0;
};

// Makes a session's own analyzer, throttled to one frame per `interval`.
using FaceAnalyzerFactory = std::function<std::shared_ptr<FaceAnalysis>(Duration interval)>;

}  // namespace nivora
