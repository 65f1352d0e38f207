/*
 * Shows an application icon given a theme name or an absolute file path, falls back to the theme's
 * generic executable icon, and paints the result centred in the item.
 */
#include "ui/protection/application_icon_image.h"

#include <QFileInfo>
#include <QPainter>

namespace nivora::ui {

ApplicationIconImage::ApplicationIconImage(QQuickItem* parent) : QQuickPaintedItem(parent) {
  setAntialiasing(true);
  setImplicitSize(52, 52);
}

QIcon ApplicationIconImage::resolve(const QString& icon) {
  QIcon result;
  // An absolute path is used only if it names an existing file and is never looked up in the
  // theme. A relative name goes to the theme, and an empty one goes straight to the fallback.
  if (QFileInfo(icon).isAbsolute()) {
    if (QFileInfo(icon).isFile()) result = QIcon(icon);
  } else if (!icon.isEmpty()) {
    result = QIcon::fromTheme(icon);
  }
  // A QIcon can be non-null yet render nothing, so a 64-pixel pixmap is tried before the icon is
  // accepted.
  if (result.isNull() || result.pixmap(64).isNull()) {
    result = QIcon::fromTheme(QStringLiteral("application-x-executable"));
  }
  return result;
}

void ApplicationIconImage::setIcon(const QString& icon) {
  if (icon == name_) return;
  name_ = icon;
  icon_ = resolve(icon);
  // If even the fallback yields no pixmap, the icon is cleared, so valid turns false and paint
  // draws nothing.
  if (icon_.pixmap(64).isNull()) icon_ = QIcon();
  Q_EMIT iconChanged();
  update();
}

void ApplicationIconImage::paint(QPainter* painter) {
  if (icon_.isNull()) return;
  painter->setRenderHint(QPainter::SmoothPixmapTransform);
  icon_.paint(painter, boundingRect().toRect(), Qt::AlignCenter);
}

}  // namespace nivora::ui
