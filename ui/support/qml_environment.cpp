/*
 * Backs the QML singletons Motion and SystemFonts: Motion reads the engine's Reduce Motion
 * setting, and SystemFonts reads the system's fixed-width font family.
 */
#include "ui/support/qml_environment.h"

#include <QFontDatabase>
#include <QQmlEngine>

#include "ui/support/qml_services.h"
#include "ui/support/reduce_motion_setting.h"

namespace nivora::ui {

Motion* Motion::create(QQmlEngine* engine, QJSEngine*) { return new Motion(qmlServices(engine).reduceMotion); }

Motion::Motion(std::shared_ptr<ReduceMotionSetting> setting) : setting_(std::move(setting)) {
  // Each change of the setting is re-emitted as reducedChanged, so bindings on Motion.reduced read
  // isOn again.
  connect(setting_.get(), &ReduceMotionSetting::changed, this, &Motion::reducedChanged);
}

bool Motion::reduced() const { return setting_->isOn(); }

QString SystemFonts::monospace() { return QFontDatabase::systemFont(QFontDatabase::FixedFont).family(); }

}  // namespace nivora::ui
