#pragma once

#include <QQuickView>
#include <functional>
#include <memory>
#include <string>

#include "darodo/app_unlock_gate_view_model.h"
#include "platform/gate_window.h"

namespace nivora::ui::tools {

// The gate screen brought into one of its states for a still picture. Its model is the real one;
// the camera, the face analysis, the comparisons, the keyring and the system's authentication are
// scripted here, so that every state can be drawn without a face in front of a camera.
class GateScreenStates {
 public:
  enum class Scene { lookingForFace, blink, notRecognized, passwordField, authenticationError };

  explicit GateScreenStates(Scene scene);
  ~GateScreenStates();

  // What the panel gives the screen.
  const AppUnlockGateServices& services() const { return services_; }
  GateScreenContent content() const;
  // Runs the scene once the screen bound to `model` is shown in `view`.
  void play(QQuickView& view, const std::shared_ptr<AppUnlockGateViewModel>& model);

  struct Parts;

 private:
  Scene scene_;
  std::shared_ptr<Parts> parts_;
  AppUnlockGateServices services_;
};

}  // namespace nivora::ui::tools
