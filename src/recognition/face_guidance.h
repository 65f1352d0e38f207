#pragma once

#include <string_view>

namespace nivora {

// The verdict on one camera frame.
enum class FaceGuidance {
  noFace,         // no face was detected
  multipleFaces,  // more than one face was detected
  tooSmall,       // the single face's box is narrower or lower than 0.07 of the frame
  offCenter,      // the single face's box centre is 0.42 or more from the frame centre on an axis
  poorQuality,    // detection failed, or the face crop could not be made
  valid,          // exactly one usable face; a crop is present
};

// The case name, for diagnostics and the command line.
std::string_view toString(FaceGuidance guidance);

}  // namespace nivora
