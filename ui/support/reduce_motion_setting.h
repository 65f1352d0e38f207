#pragma once

#include <QObject>
#include <memory>
#include <optional>

namespace nivora::ui {

// The desktop's Reduce Motion setting: on when NIVORA_REDUCE_MOTION=1, or when GNOME's
// org.gnome.desktop.interface enable-animations is false (read only where that schema is
// installed, and followed while the program runs). GUI thread only.
class ReduceMotionSetting : public QObject {
  Q_OBJECT

 public:
  // The setting of this desktop and environment.
  static std::shared_ptr<ReduceMotionSetting> system();
  // A setting held at one value, for a screen that must not move whatever the desktop says.
  static std::shared_ptr<ReduceMotionSetting> fixed(bool reduceMotion);
  ~ReduceMotionSetting() override;

  bool isOn() const { return forced_.value_or(fromEnvironment_ || !animationsEnabled_); }
  // Holds the setting at a value (none: follow the desktop again).
  void force(std::optional<bool> value);

 Q_SIGNALS:
  void changed();

 private:
  ReduceMotionSetting() = default;
  void watchDesktop();
  void desktopChanged(bool animationsEnabled);

  bool fromEnvironment_ = false;
  bool animationsEnabled_ = true;
  std::optional<bool> forced_;
  struct Desktop;
  std::unique_ptr<Desktop> desktop_;
};

}  // namespace nivora::ui
