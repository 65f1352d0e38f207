#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/geometry.h"

namespace nivora {

struct Screen {
  std::string name;
  Rect frame;
  bool operator==(const Screen&) const = default;
};

// The desktop's screens and the pointer, in one coordinate space.
class ScreenLayout {
 public:
  virtual ~ScreenLayout() = default;
  // In the desktop's own order.
  virtual std::vector<Screen> screens() const = 0;
  // The screen holding the program's focused window, if any.
  virtual std::optional<Screen> mainScreen() const = 0;
  virtual Point pointerLocation() const = 0;
};

}  // namespace nivora
