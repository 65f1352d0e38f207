/*
 * Presents the gate screen's view model to QML. The constructor makes the model from the gate
 * content and services, wraps its password prompt, and mirrors its status, system-authentication
 * flag and error into properties. All the notch properties read the one status value and share
 * statusChanged. Button actions and the panel's appear and disappear calls go straight to the
 * model, and destruction reports a disappearance once more.
 */
#include "ui/protection/app_unlock_gate_bridge.h"

namespace nivora::ui {

AppUnlockGateBridge::AppUnlockGateBridge(const GateScreenContent& content, const AppUnlockGateServices& services,
                                         QObject* parent)
    : QObject(parent),
      name_(QString::fromStdString(content.applicationName)),
      icon_(QString::fromStdString(content.applicationIcon.name)),
      model_(AppUnlockGateViewModel::create(content.applicationName, services, content.onAuthenticated,
                                            content.onLeave)),
      prompt_(std::make_unique<PasswordPromptBridge>(model_->passwordPrompt())),
      status_(model_->status(), [this] { Q_EMIT statusChanged(); }),
      usingSystemAuthentication_(model_->isUsingSystemAuthentication(),
                                 [this] { Q_EMIT usingSystemAuthenticationChanged(); }),
      systemAuthenticationError_(model_->systemAuthenticationError(),
                                 [this] { Q_EMIT systemAuthenticationErrorChanged(); }) {}

AppUnlockGateBridge::~AppUnlockGateBridge() {
  // The screen may be torn down without having been told it disappeared.
  model_->didDisappear();
}

QString AppUnlockGateBridge::reason() const { return QString::fromStdString(model_->systemAuthenticationReason()); }

AppUnlockGateBridge::Tint AppUnlockGateBridge::tint() const {
  // Maps the model's tint to the QML enum; accent, and any value outside the listed cases, ends at
  // Accent.
  switch (status_.value().tint) {
    case StateTint::warning:
      return Warning;
    case StateTint::danger:
      return Danger;
    case StateTint::success:
      return Success;
    case StateTint::accent:
      break;
  }
  return Accent;
}

QString AppUnlockGateBridge::systemAuthenticationError() const {
  const auto& error = systemAuthenticationError_.value();
  // An absent error reads as an empty string.
  return error ? QString::fromStdString(*error) : QString();
}

void AppUnlockGateBridge::leave() { model_->leaveApp(); }

void AppUnlockGateBridge::authenticateWithSystem() { model_->authenticateWithSystem(); }

void AppUnlockGateBridge::cancelSystemAuthentication() { model_->cancelSystemAuthentication(); }

void AppUnlockGateBridge::didAppear() { model_->didAppear(); }

void AppUnlockGateBridge::didDisappear() { model_->didDisappear(); }

}  // namespace nivora::ui
