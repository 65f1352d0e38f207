
/*
 * Works out the Reduce Motion setting from three sources. A forced value wins whenever one is set;
 * otherwise NIVORA_REDUCE_MOTION=1 or GNOME's enable-animations key being false turns it on.
 * system() reads the environment and starts watching the key through GSettings, while fixed() only
 * holds a forced value and watches nothing. force and the GSettings callback both compare isOn
 * before and after their change, so changed is emitted only when the result flips.
 */
#include <gio/gio.h>

#include "ui/support/reduce_motion_setting.h"

#include <QByteArray>
#include <QtGlobal>

namespace nivora::ui {

namespace {
constexpr const char* interfaceSchema = "org.gnome.desktop.interface";
constexpr const char* animationsKey = "enable-animations";
}  // namespace

struct ReduceMotionSetting::Desktop {
  GSettings* settings = nullptr;
  gulong handler = 0;
  // The handler is disconnected before the last reference is dropped, so the callback can no
  // longer reach a destroyed setting.
  ~Desktop() {
    if (settings) {
      if (handler) g_signal_handler_disconnect(settings, handler);
      g_object_unref(settings);
    }
  }
};

std::shared_ptr<ReduceMotionSetting> ReduceMotionSetting::system() {
  auto setting = std::shared_ptr<ReduceMotionSetting>(new ReduceMotionSetting);
  setting->fromEnvironment_ = qgetenv("NIVORA_REDUCE_MOTION") == "1";
  setting->watchDesktop();
  return setting;
}

std::shared_ptr<ReduceMotionSetting> ReduceMotionSetting::fixed(bool reduceMotion) {
  auto setting = std::shared_ptr<ReduceMotionSetting>(new ReduceMotionSetting);
  setting->forced_ = reduceMotion;
  return setting;
}

ReduceMotionSetting::~ReduceMotionSetting() = default;

void ReduceMotionSetting::force(std::optional<bool> value) {
  const bool before = isOn();
  forced_ = value;
  if (isOn() != before) Q_EMIT changed();
}

void ReduceMotionSetting::watchDesktop() {
  // g_settings_new aborts the process on a schema that is not installed, so look it up first.
  GSettingsSchemaSource* source = g_settings_schema_source_get_default();
  // A missing source, schema or key leaves desktop_ null and animationsEnabled_ true, so only the
  // environment and force decide.
  if (!source) return;
  GSettingsSchema* schema = g_settings_schema_source_lookup(source, interfaceSchema, TRUE);
  if (!schema) return;
  const bool hasKey = g_settings_schema_has_key(schema, animationsKey);
  g_settings_schema_unref(schema);
  if (!hasKey) return;

  desktop_ = std::make_unique<Desktop>();
  desktop_->settings = g_settings_new(interfaceSchema);
  animationsEnabled_ = g_settings_get_boolean(desktop_->settings, animationsKey);
  // Change notifications arrive through GLib's main context, which Qt's event loop runs on Linux.
  desktop_->handler = g_signal_connect(
      desktop_->settings, "changed::enable-animations",
      G_CALLBACK(+[](GSettings* settings, const gchar* key, gpointer self) {
        // The setting comes back through the user-data pointer passed as this below, and key is
        // always enable-animations because the signal is detailed to that key.
        static_cast<ReduceMotionSetting*>(self)->desktopChanged(g_settings_get_boolean(settings, key));
      }),
      this);
}

void ReduceMotionSetting::desktopChanged(bool animationsEnabled) {
  const bool before = isOn();
  animationsEnabled_ = animationsEnabled;
  // Example: with no force and the variable unset, animations going from true to false turns isOn
  // from false to true and emits changed; under force(true), isOn stays true and nothing is
  // emitted.
  if (isOn() != before) Q_EMIT changed();
}

}  // namespace nivora::ui
