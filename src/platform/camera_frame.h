#pragma once

#include <optional>

#include "platform/image.h"
#include "support/clock.h"

namespace nivora {

// One frame from the capture device. A frame may carry no image (a device that delivered an
// unreadable buffer); consumers skip such frames.
struct CameraFrame {
  std::optional<Image> image;
  TimePoint capturedAt{};
};

}  // namespace nivora
