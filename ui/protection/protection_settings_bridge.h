#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>
#include <memory>
#include <set>
#include <string>

#include "protection/app_protection_settings.h"
#include "ui/support/published_property.h"

namespace nivora::ui {

// The protection settings as QML sees them: the switch, the protected identifiers and the relock
// policy. The switch and the protected set change only through the application model (which asks
// for the password before weakening); the relock policy is assigned here. Main thread.
class ProtectionSettingsBridge : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("The program makes the ProtectionSettingsBridge around its settings")
  Q_PROPERTY(bool isEnabled READ isEnabled NOTIFY isEnabledChanged)
  Q_PROPERTY(QStringList protectedIdentifiers READ protectedIdentifiers NOTIFY protectedIdentifiersChanged)
  Q_PROPERTY(int protectedAppCount READ protectedAppCount NOTIFY protectedIdentifiersChanged)
  // The index of the policy in relockTitles.
  Q_PROPERTY(int relockTiming READ relockTiming WRITE setRelockTiming NOTIFY relockTimingChanged)
  Q_PROPERTY(QStringList relockTitles READ relockTitles CONSTANT)
  Q_PROPERTY(QString relockDetail READ relockDetail NOTIFY relockTimingChanged)

 public:
  explicit ProtectionSettingsBridge(std::shared_ptr<AppProtectionSettings> settings, QObject* parent = nullptr);

  bool isEnabled() const { return isEnabled_.value(); }
  QStringList protectedIdentifiers() const { return protectedIdentifiers_.value(); }
  int protectedAppCount() const { return static_cast<int>(protectedIdentifiers_.value().size()); }
  int relockTiming() const { return relockTiming_.value(); }
  void setRelockTiming(int index);
  static QStringList relockTitles();
  QString relockDetail() const;

 Q_SIGNALS:
  void isEnabledChanged();
  void protectedIdentifiersChanged();
  void relockTimingChanged();

 private:
  std::shared_ptr<AppProtectionSettings> settings_;
  PublishedProperty<bool> isEnabled_;
  PublishedProperty<std::set<std::string>, QStringList> protectedIdentifiers_;
  PublishedProperty<AppRelockTiming, int> relockTiming_;
};

}  // namespace nivora::ui
