/*
 * Provides two painted Qt Quick items. ScreenEdgeNotchShape fills, and optionally outlines, the
 * path screenEdgeNotchPath gives for its size and radius. StrokedArc strokes part of a circle
 * between two fractions of a turn. Each setter changes its field only when the value differs, then
 * emits the item's change signal and requests a repaint.
 */
#include "ui/shared/notch_shapes.h"

#include <QPainter>
#include <QPainterPath>

#include "ui/shared/screen_edge_notch_path.h"

namespace nivora::ui {

namespace {

// Converts the path's elements into a QPainterPath, shifting every point, control points included,
// by dx and dy.
QPainterPath painterPath(const ScreenEdgeNotchPath& path, double dx, double dy) {
  using Kind = NotchPathElement::Kind;
  QPainterPath result;
  for (const auto& element : path.elements) {
    switch (element.kind) {
      case Kind::moveTo:
        result.moveTo(element.x + dx, element.y + dy);
        break;
      case Kind::lineTo:
        result.lineTo(element.x + dx, element.y + dy);
        break;
      case Kind::quadTo:
        result.quadTo(element.controlX + dx, element.controlY + dy, element.x + dx, element.y + dy);
        break;
      case Kind::close:
        result.closeSubpath();
        break;
    }
  }
  return result;
}

template <class T>
bool assign(T& field, const T& value) {
  if (field == value) return false;
  field = value;
  return true;
}

}  // namespace

ScreenEdgeNotchShape::ScreenEdgeNotchShape(QQuickItem* parent) : QQuickPaintedItem(parent) { setAntialiasing(true); }

void ScreenEdgeNotchShape::setRadius(double radius) {
  // Through the comma operator, both the signal and update() run only when assign reports a
  // change.
  if (assign(radius_, radius)) Q_EMIT shapeChanged(), update();
}
void ScreenEdgeNotchShape::setFillColor(const QColor& color) {
  if (assign(fill_, color)) Q_EMIT shapeChanged(), update();
}
void ScreenEdgeNotchShape::setStrokeColor(const QColor& color) {
  if (assign(stroke_, color)) Q_EMIT shapeChanged(), update();
}
void ScreenEdgeNotchShape::setLineWidth(double width) {
  if (assign(lineWidth_, width)) Q_EMIT shapeChanged(), update();
}

void ScreenEdgeNotchShape::paint(QPainter* painter) {
  painter->setRenderHint(QPainter::Antialiasing);
  painter->fillPath(painterPath(screenEdgeNotchPath(width(), height(), radius_), 0, 0), fill_);
  // No outline is drawn when the stroke is fully transparent or has no width.
  if (stroke_.alpha() == 0 || lineWidth_ <= 0) return;
  // Half the line width inside the bounds, so the outline is not clipped.
  const double inset = lineWidth_ / 2;
  // Example: a 200×40 item with line width 2 outlines a 198×38 path with a radius 1 smaller,
  // shifted by 1, so the 2-pixel stroke stays inside the bounds.
  const auto outline = screenEdgeNotchPath(width() - lineWidth_, height() - lineWidth_, radius_ - inset);
  painter->strokePath(painterPath(outline, inset, inset), QPen(stroke_, lineWidth_));
}

StrokedArc::StrokedArc(QQuickItem* parent) : QQuickPaintedItem(parent) { setAntialiasing(true); }

void StrokedArc::setFrom(double value) {
  if (assign(from_, value)) Q_EMIT arcChanged(), update();
}
void StrokedArc::setTo(double value) {
  if (assign(to_, value)) Q_EMIT arcChanged(), update();
}
void StrokedArc::setColor(const QColor& color) {
  if (assign(color_, color)) Q_EMIT arcChanged(), update();
}
void StrokedArc::setLineWidth(double width) {
  if (assign(lineWidth_, width)) Q_EMIT arcChanged(), update();
}

void StrokedArc::paint(QPainter* painter) {
  // This is the side of the largest centred circle that leaves room for the pen; for example,
  // 100×80 with a line width of 4 gives 76.
  const double side = std::min(width(), height()) - lineWidth_;
  // Nothing is drawn when the item is too small or the arc is empty or reversed.
  if (side <= 0 || to_ <= from_) return;
  const QRectF circle((width() - side) / 2, (height() - side) / 2, side, side);
  QPen pen(color_, lineWidth_);
  pen.setCapStyle(Qt::RoundCap);
  painter->setRenderHint(QPainter::Antialiasing);
  // from and to are fractions of a turn, negated so the arc runs clockwise; from 0 to 0.25 draws a
  // quarter circle clockwise from three o'clock.
  painter->setPen(pen);
  // QPainter's angles run counter-clockwise from three o'clock in sixteenths of a degree.
  painter->drawArc(circle, static_cast<int>(-from_ * 360 * 16), static_cast<int>(-(to_ - from_) * 360 * 16));
}

}  // namespace nivora::ui
