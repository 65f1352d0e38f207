/*
 * Builds and paints the four corner brackets of the face guide. faceTargetPath draws each bracket
 * as one open subpath, running from the end of one arm round the corner to the end of the other.
 * The item strokes that path inside a rectangle shrunk by the line width.
 */
#include "ui/enrollment/face_target_shape.h"

#include <QPainter>
#include <algorithm>

namespace nivora::ui {

QPainterPath faceTargetPath(double w, double h) {
  // Arm length depends only on the width and is capped at 34: a 100-wide target gets 18, a
  // 300-wide one gets 34.
  const double arm = std::min(0.18 * w, 34.0);
  constexpr double r = 17;
  QPainterPath path;
  path.moveTo(0, arm);
  path.lineTo(0, r);
  path.quadTo(0, 0, r, 0);
  path.lineTo(arm, 0);

  path.moveTo(w - arm, 0);
  path.lineTo(w - r, 0);
  path.quadTo(w, 0, w, r);
  path.lineTo(w, arm);

  path.moveTo(w, h - arm);
  path.lineTo(w, h - r);
  path.quadTo(w, h, w - r, h);
  path.lineTo(w - arm, h);

  path.moveTo(arm, h);
  path.lineTo(r, h);
  path.quadTo(0, h, 0, h - r);
  path.lineTo(0, h - arm);
  return path;
}

FaceTargetShape::FaceTargetShape(QQuickItem* parent) : QQuickPaintedItem(parent) { setAntialiasing(true); }

void FaceTargetShape::setColor(const QColor& color) {
  if (color == color_) return;
  color_ = color;
  Q_EMIT shapeChanged();
  update();
}

void FaceTargetShape::setLineWidth(double width) {
  if (width == lineWidth_) return;
  lineWidth_ = width;
  Q_EMIT shapeChanged();
  update();
}

void FaceTargetShape::paint(QPainter* painter) {
  painter->setRenderHint(QPainter::Antialiasing);
  QPen pen(color_, lineWidth_, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  painter->setPen(pen);
  painter->setBrush(Qt::NoBrush);
  // The stroke stays inside the item.
  const double inset = lineWidth_ / 2;
  painter->translate(inset, inset);
  // For example, with width 1.5 a 200 × 200 item gets a 198.5 × 198.5 path drawn at 0.75, so the
  // half of the stroke that lies outside the path stays within the item.
  painter->drawPath(faceTargetPath(width() - lineWidth_, height() - lineWidth_));
}

}  // namespace nivora::ui
