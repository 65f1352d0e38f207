/*
 * Implements the password field: typed UTF-8 goes into one preallocated buffer, with size_
 * counting bytes and characters_ counting whole characters, kept in step by append and
 * removeLastCharacter. Every path that shrinks the content overwrites the freed bytes before
 * forgetting them. Keys lead to append, removeLastCharacter or clear; each change then runs
 * contentChanged, which moves cursorX and schedules a repaint, and paint draws the text or one dot
 * per character, shifted so the end stays visible.
 */
#include "ui/shared/secret_text_field.h"

#include <QClipboard>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace nivora::ui {

namespace {

// A byte of the form 10xxxxxx continues a UTF-8 character; a character's first byte never matches.
bool isContinuationByte(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

// Wipes a byte array the field made for itself.
void wipe(QByteArray& bytes) {
  if (!bytes.isEmpty()) wipeMemory(bytes.data(), static_cast<std::size_t>(bytes.size()));
  bytes.clear();
}

}  // namespace

SecretTextField::SecretTextField(QQuickItem* parent)
    : QQuickPaintedItem(parent), bytes_(new char[maximumBytes + 1]()) {
  setAntialiasing(true);
  // Input-method input is not taken, so characters arrive only as key events.
  setFlag(ItemAcceptsInputMethod, false);
  setActiveFocusOnTab(true);
  setAcceptedMouseButtons(Qt::LeftButton);
  font_.setPixelSize(14);
  setImplicitHeight(std::ceil(QFontMetricsF(font_).height()));
  setImplicitWidth(200);
}

SecretTextField::~SecretTextField() { wipeMemory(bytes_.get(), maximumBytes + 1); }

void SecretTextField::setEcho(bool echo) {
  if (echo == echo_) return;
  echo_ = echo;
  Q_EMIT echoChanged();
  // Echo switches the natural width between text advance and dots, so the caret position is
  // recomputed.
  contentChanged();
}

void SecretTextField::setReadOnly(bool readOnly) {
  if (readOnly == readOnly_) return;
  readOnly_ = readOnly;
  Q_EMIT readOnlyChanged();
}

void SecretTextField::setColor(const QColor& color) {
  if (color == color_) return;
  color_ = color;
  Q_EMIT colorChanged();
  update();
}

void SecretTextField::setFont(const QFont& font) {
  if (font == font_) return;
  font_ = font;
  setImplicitHeight(std::ceil(QFontMetricsF(font_).height()));
  Q_EMIT fontChanged();
  contentChanged();
}

SecretText SecretTextField::take() {
  // The secret is built before clear() overwrites the bytes, so this order matters.
  SecretText secret(std::string_view(bytes_.get(), size_));
  clear();
  return secret;
}

void SecretTextField::clear() {
  // Only the used bytes need overwriting: the rest were zeroed at construction or wiped when
  // removed.
  wipeMemory(bytes_.get(), size_);
  const bool changed = size_ > 0;
  size_ = 0;
  characters_ = 0;
  if (changed) {
    Q_EMIT lengthChanged();
    contentChanged();
  }
}

void SecretTextField::append(const QString& text) {
  QByteArray utf8 = text.toUtf8();
  // Whole characters only: a character that would not fit in full is left out with the rest.
  qsizetype fits = 0;
  int added = 0;
  // Walks one character at a time, a lead byte plus its continuation bytes; with 510 bytes used,
  // adding "aé" takes "a" (511) and stops at "é" (2 bytes, 513 > 512).
  for (qsizetype index = 0; index < utf8.size();) {
    qsizetype end = index + 1;
    while (end < utf8.size() && isContinuationByte(utf8[end])) ++end;
    if (size_ + static_cast<std::size_t>(end) > maximumBytes) break;
    fits = end;
    ++added;
    index = end;
  }
  // fits never exceeds maximumBytes minus size_, so the copy stays inside the buffer.
  std::copy_n(utf8.constData(), fits, bytes_.get() + size_);
  size_ += static_cast<std::size_t>(fits);
  characters_ += added;
  wipe(utf8);
  if (added > 0) {
    Q_EMIT lengthChanged();
    contentChanged();
  }
}

void SecretTextField::removeLastCharacter() {
  if (size_ == 0) return;
  // Steps back over continuation bytes to the character's first byte, never below index 0.
  std::size_t start = size_ - 1;
  while (start > 0 && isContinuationByte(bytes_[start])) --start;
  wipeMemory(bytes_.get() + start, size_ - start);
  size_ = start;
  --characters_;
  Q_EMIT lengthChanged();
  contentChanged();
}

void SecretTextField::keyPressEvent(QKeyEvent* event) {
  // Keypad and group-switch modifiers are dropped so keypad Enter and layout switching count as
  // unmodified.
  const auto modifiers = event->modifiers() & ~(Qt::KeypadModifier | Qt::GroupSwitchModifier);
  const int key = event->key();
  // Return is handled before the readOnly check, so a read-only field still emits accepted.
  if (key == Qt::Key_Return || key == Qt::Key_Enter) {
    if (modifiers != Qt::NoModifier && modifiers != Qt::ShiftModifier) return event->ignore();
    event->accept();
    Q_EMIT accepted();
    return;
  }
  if (readOnly_) return event->ignore();
  if (key == Qt::Key_Backspace) {
    if (modifiers & Qt::ControlModifier) clear();
    else removeLastCharacter();
    return event->accept();
  }
  if (key == Qt::Key_U && modifiers == Qt::ControlModifier) {
    clear();
    return event->accept();
  }
  if (event->matches(QKeySequence::Paste)) {
    // A password manager's copy: its first line, taken into the field and the copy wiped.
    if (auto* clipboard = QGuiApplication::clipboard()) {
      // Only text up to the first newline is taken, and any carriage return removed, so a CRLF
      // copy yields just its first line.
      QString line = clipboard->text().section(QLatin1Char('\n'), 0, 0);
      line.remove(QLatin1Char('\r'));
      append(line);
      // Overwrites the line's UTF-16 storage, size times sizeof(QChar) bytes, once append has
      // copied it.
      if (!line.isEmpty()) wipeMemory(line.data(), static_cast<std::size_t>(line.size()) * sizeof(QChar));
    }
    return event->accept();
  }
  if (modifiers & (Qt::ControlModifier | Qt::MetaModifier | Qt::AltModifier)) return event->ignore();
  const QString text = event->text();
  // Surrogates count as printable so characters outside the BMP, sent as pairs, are accepted; text
  // such as that of Escape or Tab is not printable and is ignored.
  const bool printable = !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) {
    return c.isPrint() || c.isSurrogate();
  });
  if (!printable) return event->ignore();
  append(text);
  event->accept();
}

void SecretTextField::mousePressEvent(QMouseEvent* event) {
  forceActiveFocus(Qt::MouseFocusReason);
  event->accept();
}

void SecretTextField::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) {
  QQuickPaintedItem::geometryChange(newGeometry, oldGeometry);
  // Only a size change can change the clamp on cursorX.
  if (newGeometry.size() != oldGeometry.size()) contentChanged();
}

double SecretTextField::dotDiameter() const {
  // A font sized in points has no pixel size, so the line height stands in; at pixel size 14 the
  // dot is 7 wide and the advance 12.25.
  const double size = font_.pixelSize() > 0 ? font_.pixelSize() : QFontMetricsF(font_).height() * 0.75;
  return std::round(size * 0.5);
}

double SecretTextField::dotAdvance() const { return dotDiameter() * 1.75; }

double SecretTextField::naturalWidth() const {
  if (echo_) return QFontMetricsF(font_).horizontalAdvance(QString::fromUtf8(bytes_.get(), static_cast<qsizetype>(size_)));
  // n dots take n advances minus the trailing gap: 3 dots give 36.75 - 5.25 = 31.5.
  return characters_ > 0 ? characters_ * dotAdvance() - (dotAdvance() - dotDiameter()) : 0;
}

void SecretTextField::contentChanged() {
  // The caret stays inside the item: content 31.5 wide in a 20-wide field puts cursorX at 20.
  const double next = std::min(naturalWidth(), std::max(0.0, width()));
  if (next != cursorX_) {
    cursorX_ = next;
    Q_EMIT cursorXChanged();
  }
  update();
}

void SecretTextField::paint(QPainter* painter) {
  if (size_ == 0) return;
  painter->setClipRect(boundingRect());
  // When the content is wider than the field, its end stays in view.
  const double shift = std::min(0.0, width() - naturalWidth());
  if (echo_) {
    painter->setFont(font_);
    painter->setPen(color_);
    painter->drawText(QRectF(shift, 0, naturalWidth() + 1, height()), Qt::AlignLeft | Qt::AlignVCenter,
                      QString::fromUtf8(bytes_.get(), static_cast<qsizetype>(size_)));
    return;
  }
  painter->setRenderHint(QPainter::Antialiasing);
  painter->setPen(Qt::NoPen);
  painter->setBrush(color_);
  const double diameter = dotDiameter();
  const double top = (height() - diameter) / 2;
  for (int index = 0; index < characters_; ++index) {
    const double x = shift + index * dotAdvance();
    // Dots wholly left of the item are skipped; those partly off are drawn and clipped.
    if (x + diameter < 0) continue;
    painter->drawEllipse(QRectF(x, top, diameter, diameter));
  }
}

}  // namespace nivora::ui
