#pragma once

#include <QColor>
#include <QPainterPath>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace nivora::ui {

// The four rounded corner brackets of the enrolment's face guide, in a w × h rectangle: arms of
// min(0.18 w, 34) points, corners rounded with 17 points.
QPainterPath faceTargetPath(double width, double height);

// That path stroked with round caps and joins, inside the item's bounds.
class FaceTargetShape : public QQuickPaintedItem {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY shapeChanged)
  Q_PROPERTY(double lineWidth READ lineWidth WRITE setLineWidth NOTIFY shapeChanged)

 public:
  explicit FaceTargetShape(QQuickItem* parent = nullptr);
  QColor color() const { return color_; }
  void setColor(const QColor& color);
  double lineWidth() const { return lineWidth_; }
  void setLineWidth(double width);

  void paint(QPainter* painter) override;

 Q_SIGNALS:
  void shapeChanged();

 private:
  QColor color_{Qt::white};
  double lineWidth_ = 1.5;
};

}  // namespace nivora::ui
