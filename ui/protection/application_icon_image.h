#pragma once

#include <QIcon>
#include <QQuickPaintedItem>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace nivora::ui {

// An application's icon: a name from the desktop's icon theme or an absolute path to an image.
// Falls back to the theme's generic application icon; `valid` is false when there is none.
class ApplicationIconImage : public QQuickPaintedItem {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QString icon READ icon WRITE setIcon NOTIFY iconChanged)
  Q_PROPERTY(bool valid READ valid NOTIFY iconChanged)

 public:
  explicit ApplicationIconImage(QQuickItem* parent = nullptr);
  const QString& icon() const { return name_; }
  void setIcon(const QString& icon);
  bool valid() const { return !icon_.isNull(); }

  void paint(QPainter* painter) override;

  static QIcon resolve(const QString& icon);

 Q_SIGNALS:
  void iconChanged();

 private:
  QString name_;
  QIcon icon_;
};

}  // namespace nivora::ui
