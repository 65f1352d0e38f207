#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace nivora::ui {

// The safe-lock clock's texts in the user's locale (ICU date patterns): the time as hour with the
// locale's AM/PM marker where it uses one, and minute; the date as weekday, month and day.
class LockClockFormat : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON

 public:
  explicit LockClockFormat(QString locale = QString());
  static LockClockFormat* create(QQmlEngine*, QJSEngine*);

  Q_INVOKABLE QString time(const QDateTime& moment) const;
  Q_INVOKABLE QString date(const QDateTime& moment) const;

 private:
  QString format(const QDateTime& moment, const char* skeleton) const;
  QString locale_;
};

}  // namespace nivora::ui
