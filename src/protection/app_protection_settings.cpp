/*
 * Holds the protection switch, the set of protected bundle identifiers and the relock timing. Each
 * is read from the preferences store once, at construction, and written back on every change.
 * Every setter emits the will-change signal, then updates the published value, then writes the
 * store, so listeners run while the old value is still readable. setProtected reads the whole set,
 * edits a copy and replaces the set through setProtectedBundleIdentifiers.
 */
#include "protection/app_protection_settings.h"

namespace nivora {

namespace {

bool loadEnabled(const Preferences& defaults) {
  const auto stored = defaults.value(AppProtectionSettings::enabledKey);
  // A missing key and a stored value that is not a boolean both load as disabled.
  return stored ? stored->asBool().value_or(false) : false;
}

std::set<std::string> loadProtected(const Preferences& defaults) {
  const auto stored = defaults.value(AppProtectionSettings::protectedBundleIdentifiersKey);
  if (!stored) return {};
  auto strings = stored->asStringArray();
  if (!strings) return {};
  // The stored strings are moved into the set, so duplicates in the stored array collapse to one
  // entry.
  return {std::make_move_iterator(strings->begin()), std::make_move_iterator(strings->end())};
}

AppRelockTiming loadTiming(const Preferences& defaults) {
  const auto stored = defaults.value(AppProtectionSettings::relockTimingKey);
  if (!stored) return AppRelockTiming::immediately;
  const auto raw = stored->asString();
  if (!raw) return AppRelockTiming::immediately;
  // A missing, non-string or unrecognised stored value falls back to immediately.
  return relockTimingFromRawValue(*raw).value_or(AppRelockTiming::immediately);
}

}  // namespace

AppProtectionSettings::AppProtectionSettings(std::shared_ptr<Preferences> defaults)
    : defaults_(std::move(defaults)),
      isEnabled_(loadEnabled(*defaults_)),
      protectedBundleIdentifiers_(loadProtected(*defaults_)),
      relockTiming_(loadTiming(*defaults_)) {}

void AppProtectionSettings::setEnabled(bool enabled) {
  willChange_.emit();
  isEnabled_.set(enabled);
  defaults_->setValue(enabledKey, enabled);
}

void AppProtectionSettings::setProtectedBundleIdentifiers(std::set<std::string> identifiers) {
  willChange_.emit();
  protectedBundleIdentifiers_.set(std::move(identifiers));
  // A std::set iterates in byte order, which is the stored order.
  const auto& stored = protectedBundleIdentifiers_.get();
  defaults_->setValue(protectedBundleIdentifiersKey,
                      PreferenceValue::stringArray({stored.begin(), stored.end()}));
}

void AppProtectionSettings::setRelockTiming(AppRelockTiming timing) {
  willChange_.emit();
  relockTiming_.set(timing);
  // Stored as the case name, which loadTiming reads back through relockTimingFromRawValue.
  defaults_->setValue(relockTimingKey, std::string(rawValue(timing)));
}

bool AppProtectionSettings::isProtected(std::string_view bundleIdentifier) const {
  return protectedBundleIdentifiers().contains(std::string(bundleIdentifier));
}

void AppProtectionSettings::setProtected(bool isProtected, const std::string& bundleIdentifier) {
  // A copy is taken, so the published set changes only once, through the setter, and listeners
  // hear a single will-change.
  auto identifiers = protectedBundleIdentifiers();
  if (isProtected) {
    identifiers.insert(bundleIdentifier);
  } else {
    identifiers.erase(bundleIdentifier);
  }
  setProtectedBundleIdentifiers(std::move(identifiers));
}

}  // namespace nivora
