/*
 * Gives each FaceGuidance case its name as text.
 */
#include "recognition/face_guidance.h"

namespace nivora {

std::string_view toString(FaceGuidance guidance) {
  switch (guidance) {
    case FaceGuidance::noFace: return "noFace";
    case FaceGuidance::multipleFaces: return "multipleFaces";
    case FaceGuidance::tooSmall: return "tooSmall";
    case FaceGuidance::offCenter: return "offCenter";
    case FaceGuidance::poorQuality: return "poorQuality";
    case FaceGuidance::valid: return "valid";
  }
  // Reached only for a value outside the listed cases, such as an integer cast to the enum.
  return "unknown";
}

}  // namespace nivora
