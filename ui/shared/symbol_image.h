#pragma once

#include <QColor>
#include <QQuickPaintedItem>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace nivora::ui {

// One of the system's symbols ("lock.fill", "camera.fill", "faceid", ...), drawn from its icon in
// the program's resources and tinted with `color`. `size` is the symbol's point size; `weight`
// ("light", "regular", "medium", "semibold", "bold") sets its stroke width. The item's implicit
// size is the symbol's box. An unknown name draws nothing and is reported once as a warning.
class SymbolImage : public QQuickPaintedItem {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QString symbol READ symbol WRITE setSymbol NOTIFY symbolChanged)
  Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
  Q_PROPERTY(double size READ size WRITE setSize NOTIFY sizeChanged)
  Q_PROPERTY(QString weight READ weight WRITE setWeight NOTIFY weightChanged)
  Q_PROPERTY(bool known READ known NOTIFY symbolChanged)

 public:
  explicit SymbolImage(QQuickItem* parent = nullptr);

  const QString& symbol() const { return symbol_; }
  void setSymbol(const QString& symbol);
  QColor color() const { return color_; }
  void setColor(const QColor& color);
  double size() const { return size_; }
  void setSize(double size);
  const QString& weight() const { return weight_; }
  void setWeight(const QString& weight);
  bool known() const;

  void paint(QPainter* painter) override;

  // The SVG of a symbol from the resources, empty for an unknown name.
  static QByteArray symbolSource(const QString& symbol);
  // Stroke width, in the icons' 24-unit grid, for a weight name.
  static double strokeWidth(const QString& weight);

 Q_SIGNALS:
  void symbolChanged();
  void colorChanged();
  void sizeChanged();
  void weightChanged();

 private:
  void updateImplicitSize();

  QString symbol_;
  QColor color_{Qt::white};
  double size_ = 17;
  QString weight_ = QStringLiteral("regular");
};

}  // namespace nivora::ui
