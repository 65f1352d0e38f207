/*
 * Builds the notch outline as path elements that a painter can replay.
 */
#include "ui/shared/screen_edge_notch_path.h"

#include <algorithm>

namespace nivora::ui {

ScreenEdgeNotchPath screenEdgeNotchPath(double w, double h, double radius) {
  using Kind = NotchPathElement::Kind;
  // Clamped to half of each side and never below zero: w=100, h=30, radius=22 gives 15.
  const double c = std::max(0.0, std::min({radius, h / 2, w / 2}));
  return {c,
          {
              {Kind::moveTo, 0, 0},
              {Kind::lineTo, w, 0},
              {Kind::lineTo, w, h - c},
              {Kind::quadTo, w - c, h, w, h},
              {Kind::lineTo, c, h},
              {Kind::quadTo, 0, h - c, 0, h},
              {Kind::close},
          }};
}

}  // namespace nivora::ui
