#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <memory>

class QQmlEngine;
class QJSEngine;

namespace nivora::ui {

class ReduceMotionSetting;

// The Reduce Motion setting as QML sees it: `Motion.reduced`. Every animation of the program's
// QML is switched off while it is true.
class Motion : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON
  Q_PROPERTY(bool reduced READ reduced NOTIFY reducedChanged)

 public:
  static Motion* create(QQmlEngine* engine, QJSEngine*);
  bool reduced() const;

 Q_SIGNALS:
  void reducedChanged();

 private:
  explicit Motion(std::shared_ptr<ReduceMotionSetting> setting);
  std::shared_ptr<ReduceMotionSetting> setting_;
};

// The desktop's fonts: `SystemFonts.monospace` is the family of the system's fixed-width font
// (fontconfig's "monospace"), which every text of the program uses.
class SystemFonts : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON
  Q_PROPERTY(QString monospace READ monospace CONSTANT)

 public:
  static QString monospace();
};

}  // namespace nivora::ui
