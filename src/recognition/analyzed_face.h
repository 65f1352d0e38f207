#pragma once

#include <optional>

#include "platform/geometry.h"
#include "platform/image.h"
#include "recognition/face_guidance.h"

namespace nivora {

// One analysed camera frame.
struct AnalyzedFace {
  FaceGuidance guidance = FaceGuidance::noFace;
  // The padded face crop; present only when `guidance` is valid.
  std::optional<Image> crop;
  // Mean height-to-width ratio of the two eye contours; present only when `guidance` is valid and
  // both eyes could be measured.
  std::optional<double> eyeOpenness;
  // The single face's box in pixels of the frame (origin top left), whenever exactly one face was
  // found, whatever the verdict: what the face tools print.
  std::optional<Rect> faceBox;
};

}  // namespace nivora
