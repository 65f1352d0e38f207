/*
 * Draws a named icon from the program's resources: the SVG text is read once per name into a
 * process-wide cache, and at each paint its currentColor and its stroke width of 2 are replaced
 * with the opaque colour and the weight's width before it is rendered into a centred square, with
 * the colour's alpha applied as painter opacity.
 */
#include "ui/shared/symbol_image.h"

#include <QFile>
#include <QHash>
#include <QPainter>
#include <QSvgRenderer>
#include <QtDebug>

namespace nivora::ui {

SymbolImage::SymbolImage(QQuickItem* parent) : QQuickPaintedItem(parent) {
  setAntialiasing(true);
  updateImplicitSize();
}

QByteArray SymbolImage::symbolSource(const QString& symbol) {
  // A function-local static shared by every item; unknown names are cached as empty, so each one
  // is warned about once.
  static QHash<QString, QByteArray> cache;
  if (auto found = cache.constFind(symbol); found != cache.constEnd()) return *found;
  QByteArray source;
  QFile file(QStringLiteral(":/nivora/symbols/%1.svg").arg(symbol));
  // An empty name is cached as empty without a warning.
  if (!symbol.isEmpty() && file.open(QIODevice::ReadOnly)) {
    source = file.readAll();
  } else if (!symbol.isEmpty()) {
    qWarning("Unknown symbol '%s'", qPrintable(symbol));
  }
  cache.insert(symbol, source);
  return source;
}

double SymbolImage::strokeWidth(const QString& weight) {
  static const QHash<QString, double> widths{
      {QStringLiteral("ultralight"), 1.0}, {QStringLiteral("thin"), 1.25}, {QStringLiteral("light"), 1.5},
      {QStringLiteral("regular"), 1.75},   {QStringLiteral("medium"), 2.0}, {QStringLiteral("semibold"), 2.25},
      {QStringLiteral("bold"), 2.5},       {QStringLiteral("heavy"), 2.75}, {QStringLiteral("black"), 3.0},
  };
  // An unknown weight falls back to the regular width, 1.75.
  return widths.value(weight, 1.75);
}

void SymbolImage::setSymbol(const QString& symbol) {
  if (symbol == symbol_) return;
  symbol_ = symbol;
  Q_EMIT symbolChanged();
  update();
}

void SymbolImage::setColor(const QColor& color) {
  if (color == color_) return;
  color_ = color;
  Q_EMIT colorChanged();
  update();
}

void SymbolImage::setSize(double size) {
  if (size == size_) return;
  size_ = size;
  updateImplicitSize();
  Q_EMIT sizeChanged();
  update();
}

void SymbolImage::setWeight(const QString& weight) {
  if (weight == weight_) return;
  weight_ = weight;
  Q_EMIT weightChanged();
  update();
}

bool SymbolImage::known() const { return !symbolSource(symbol_).isEmpty(); }

// With the default size 17 the implicit box is 20.4 square.
void SymbolImage::updateImplicitSize() {
  // A symbol of point size s sits in a box a little larger than the text it stands beside.
  setImplicitSize(size_ * 1.2, size_ * 1.2);
}

void SymbolImage::paint(QPainter* painter) {
  QByteArray source = symbolSource(symbol_);
  if (source.isEmpty() || width() <= 0 || height() <= 0) return;
  // The icons draw in currentColor with a stroke width of 2 on a 24-unit grid.
  QColor opaque = color_;
  opaque.setAlphaF(1.0);
  // A #RRGGBB name carries no alpha; the alpha becomes painter opacity below.
  source.replace("currentColor", opaque.name(QColor::HexRgb).toLatin1());
  // Only the exact text stroke-width="2" is replaced; for bold it becomes stroke-width="2.5".
  source.replace("stroke-width=\"2\"", QByteArray("stroke-width=\"") + QByteArray::number(strokeWidth(weight_)) + '"');
  QSvgRenderer renderer(source);
  // A 40×20 item draws in the 20×20 square from x = 10.
  const double side = std::min(width(), height());
  const QRectF box((width() - side) / 2, (height() - side) / 2, side, side);
  painter->setRenderHint(QPainter::Antialiasing);
  painter->setOpacity(color_.alphaF());
  renderer.render(painter, box);
}

}  // namespace nivora::ui
