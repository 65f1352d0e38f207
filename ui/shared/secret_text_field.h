#pragma once

#include <QColor>
#include <QFont>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>
#include <cstddef>
#include <memory>

#include "platform/secret_text.h"

namespace nivora::ui {

// A one-line field for a password (or another answer of the system's authentication). Unlike a
// general text field it keeps what is typed in one fixed buffer of its own, which is never copied
// into a string the program cannot wipe, is never offered to the input method, clipboard or undo
// history, and is overwritten when taken, cleared or destroyed. A secret is drawn as dots; `echo`
// shows the characters (for answers that are not secret). Return emits `accepted`; Escape, Tab
// and shortcuts are left to the items around it.
class SecretTextField : public QQuickPaintedItem {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(int length READ length NOTIFY lengthChanged)
  Q_PROPERTY(bool echo READ echo WRITE setEcho NOTIFY echoChanged)
  Q_PROPERTY(bool readOnly READ readOnly WRITE setReadOnly NOTIFY readOnlyChanged)
  Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
  Q_PROPERTY(QFont font READ font WRITE setFont NOTIFY fontChanged)
  // Where a caret drawn after the last character stands, from the item's left edge.
  Q_PROPERTY(double cursorX READ cursorX NOTIFY cursorXChanged)

 public:
  // What a PAM module accepts as one answer (PAM_MAX_RESP_SIZE); typing beyond it does nothing.
  static constexpr std::size_t maximumBytes = 512;

  explicit SecretTextField(QQuickItem* parent = nullptr);
  ~SecretTextField() override;

  // Characters typed.
  int length() const { return characters_; }
  bool echo() const { return echo_; }
  void setEcho(bool echo);
  bool readOnly() const { return readOnly_; }
  void setReadOnly(bool readOnly);
  QColor color() const { return color_; }
  void setColor(const QColor& color);
  QFont font() const { return font_; }
  void setFont(const QFont& font);
  double cursorX() const { return cursorX_; }

  // Hands over what was typed and wipes the field.
  SecretText take();
  // Wipes the field.
  Q_INVOKABLE void clear();

  void paint(QPainter* painter) override;

 Q_SIGNALS:
  void accepted();
  void lengthChanged();
  void echoChanged();
  void readOnlyChanged();
  void colorChanged();
  void fontChanged();
  void cursorXChanged();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;

 private:
  void append(const QString& text);
  void removeLastCharacter();
  void contentChanged();
  double dotDiameter() const;
  double dotAdvance() const;
  double naturalWidth() const;

  // The typed bytes (UTF-8), allocated once at full size so that growing never leaves a copy behind.
  std::unique_ptr<char[]> bytes_;
  std::size_t size_ = 0;
  int characters_ = 0;
  bool echo_ = false;
  bool readOnly_ = false;
  QColor color_{Qt::white};
  QFont font_;
  double cursorX_ = 0;
};

}  // namespace nivora::ui
