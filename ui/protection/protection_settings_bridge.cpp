/*
 * Bridges the protection settings to QML. Each published property mirrors one settings value and
 * emits its change signal. The identifier set is converted to a string list, and the relock timing
 * to its position in allRelockTimings. A relock index written from QML goes back to the settings
 * as the matching timing.
 */
#include "ui/protection/protection_settings_bridge.h"

#include <algorithm>

#include "protection/app_relock_timing.h"

namespace nivora::ui {

namespace {

QStringList toList(const std::set<std::string>& identifiers) {
  QStringList list;
  for (const auto& identifier : identifiers) list.append(QString::fromStdString(identifier));
  return list;
}

int indexOf(AppRelockTiming timing) {
  // A timing that is not in allRelockTimings yields the list's size, one past the last valid
  // index.
  return static_cast<int>(std::find(allRelockTimings.begin(), allRelockTimings.end(), timing) - allRelockTimings.begin());
}

}  // namespace

ProtectionSettingsBridge::ProtectionSettingsBridge(std::shared_ptr<AppProtectionSettings> settings, QObject* parent)
    : QObject(parent),
      settings_(std::move(settings)),
      isEnabled_(settings_->enabledValue(), [this] { Q_EMIT isEnabledChanged(); }),
      protectedIdentifiers_(settings_->protectedBundleIdentifiersValue(), [this] { Q_EMIT protectedIdentifiersChanged(); },
                            toList),
      relockTiming_(settings_->relockTimingValue(), [this] { Q_EMIT relockTimingChanged(); }, indexOf) {}

void ProtectionSettingsBridge::setRelockTiming(int index) {
  // Out-of-range indices from QML are ignored and the setting stays unchanged; with three timings,
  // both 3 and -1 do nothing.
  if (index < 0 || index >= static_cast<int>(allRelockTimings.size())) return;
  settings_->setRelockTiming(allRelockTimings[static_cast<std::size_t>(index)]);
}

QStringList ProtectionSettingsBridge::relockTitles() {
  QStringList titles;
  // Each title is converted with its explicit length, so the text needs no terminator.
  for (const auto timing : allRelockTimings) titles.append(QString::fromUtf8(title(timing).data(), static_cast<int>(title(timing).size())));
  return titles;
}

QString ProtectionSettingsBridge::relockDetail() const {
  // The current index is mapped back through allRelockTimings to the timing whose detail text is
  // shown.
  const auto text = detail(allRelockTimings[static_cast<std::size_t>(relockTiming())]);
  return QString::fromUtf8(text.data(), static_cast<int>(text.size()));
}

}  // namespace nivora::ui
