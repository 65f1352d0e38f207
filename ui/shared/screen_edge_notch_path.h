#pragma once

#include <vector>

namespace nivora::ui {

// The outline of the notch that hangs from the top edge of a screen: a straight top edge and two
// rounded lower corners. Coordinates have their origin at the top left, y growing downwards.
struct NotchPathElement {
  enum class Kind { moveTo, lineTo, quadTo, close };
  Kind kind;
  double x = 0;  // end point
  double y = 0;
  double controlX = 0;  // quadTo only
  double controlY = 0;
  bool operator==(const NotchPathElement&) const = default;
};

struct ScreenEdgeNotchPath {
  // The corner radius actually used: the requested one, limited to half the height and half the width.
  double cornerRadius = 0;
  std::vector<NotchPathElement> elements;
};

ScreenEdgeNotchPath screenEdgeNotchPath(double width, double height, double radius);

}  // namespace nivora::ui
