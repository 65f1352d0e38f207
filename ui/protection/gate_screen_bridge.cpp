#include "ui/protection/gate_screen_bridge.h"

namespace nivora::ui {

GateScreenBridge::GateScreenBridge(GateScreenContent content, QObject* parent)
    : QObject(parent),
      content_(std::move(content)),
      name_(QString::fromStdString(content_.applicationName)),
      icon_(QString::fromStdString(content_.applicationIcon.name)) {}

void GateScreenBridge::authenticated() {
  // A copy: the callback may end the gate, and with it this bridge's panel.
  if (auto callback = content_.onAuthenticated) callback();
}

void GateScreenBridge::leave() {
  if (auto callback = content_.onLeave) callback();
}

}  // namespace nivora::ui
