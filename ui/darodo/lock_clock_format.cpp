/*
 * Formats the lock clock's time and date with ICU by turning a skeleton of wanted fields into the
 * locale's own pattern on every call. Any ICU failure gives an empty string rather than partly
 * formatted text.
 */
#include "ui/darodo/lock_clock_format.h"

#include <unicode/dtptngen.h>
#include <unicode/smpdtfmt.h>
#include <unicode/unistr.h>

#include <QLocale>
#include <memory>

namespace nivora::ui {

// An empty name means the system locale, fixed once here; a QLocale name such as "de_DE" is handed
// to ICU as it is.
LockClockFormat::LockClockFormat(QString locale) : locale_(locale.isEmpty() ? QLocale::system().name() : locale) {}

LockClockFormat* LockClockFormat::create(QQmlEngine*, QJSEngine*) { return new LockClockFormat(); }

QString LockClockFormat::format(const QDateTime& moment, const char* skeleton) const {
  const icu::Locale locale(locale_.toUtf8().constData());
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::DateTimePatternGenerator> generator(icu::DateTimePatternGenerator::createInstance(locale, status));
  if (U_FAILURE(status)) return {};
  const icu::UnicodeString pattern = generator->getBestPattern(icu::UnicodeString::fromUTF8(skeleton), status);
  if (U_FAILURE(status)) return {};
  icu::SimpleDateFormat formatter(pattern, locale, status);
  if (U_FAILURE(status)) return {};
  icu::UnicodeString text;
  // UDate counts milliseconds since the epoch, the same unit toMSecsSinceEpoch returns.
  formatter.format(static_cast<UDate>(moment.toMSecsSinceEpoch()), text);
  std::string utf8;
  text.toUTF8String(utf8);
  return QString::fromStdString(utf8);
}

// "j" takes the locale's preferred hour cycle, so a 12-hour locale gets an AM/PM marker and a
// 24-hour locale does not.
QString LockClockFormat::time(const QDateTime& moment) const { return format(moment, "jmm"); }

QString LockClockFormat::date(const QDateTime& moment) const { return format(moment, "EEEEMMMMd"); }

}  // namespace nivora::ui
