#pragma once

#include <QColor>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace nivora::ui {

// The notch that hangs from the top edge of a screen (see screenEdgeNotchPath), filled and
// outlined. The outline is drawn inside the item's bounds.
class ScreenEdgeNotchShape : public QQuickPaintedItem {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(double radius READ radius WRITE setRadius NOTIFY shapeChanged)
  Q_PROPERTY(QColor fillColor READ fillColor WRITE setFillColor NOTIFY shapeChanged)
  Q_PROPERTY(QColor strokeColor READ strokeColor WRITE setStrokeColor NOTIFY shapeChanged)
  Q_PROPERTY(double lineWidth READ lineWidth WRITE setLineWidth NOTIFY shapeChanged)

 public:
  explicit ScreenEdgeNotchShape(QQuickItem* parent = nullptr);
  double radius() const { return radius_; }
  void setRadius(double radius);
  QColor fillColor() const { return fill_; }
  void setFillColor(const QColor& color);
  QColor strokeColor() const { return stroke_; }
  void setStrokeColor(const QColor& color);
  double lineWidth() const { return lineWidth_; }
  void setLineWidth(double width);

  void paint(QPainter* painter) override;

 Q_SIGNALS:
  void shapeChanged();

 private:
  double radius_ = 22;
  QColor fill_{Qt::black};
  QColor stroke_{Qt::transparent};
  double lineWidth_ = 1;
};

// A part of a circle's outline, from `from` to `to` (fractions of its length, starting at the
// right-hand point and running clockwise), stroked with round caps and centred in the item.
class StrokedArc : public QQuickPaintedItem {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(double from READ from WRITE setFrom NOTIFY arcChanged)
  Q_PROPERTY(double to READ to WRITE setTo NOTIFY arcChanged)
  Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY arcChanged)
  Q_PROPERTY(double lineWidth READ lineWidth WRITE setLineWidth NOTIFY arcChanged)

 public:
  explicit StrokedArc(QQuickItem* parent = nullptr);
  double from() const { return from_; }
  void setFrom(double value);
  double to() const { return to_; }
  void setTo(double value);
  QColor color() const { return color_; }
  void setColor(const QColor& color);
  double lineWidth() const { return lineWidth_; }
  void setLineWidth(double width);

  void paint(QPainter* painter) override;

 Q_SIGNALS:
  void arcChanged();

 private:
  double from_ = 0;
  double to_ = 1;
  QColor color_{Qt::white};
  double lineWidth_ = 1;
};

}  // namespace nivora::ui
