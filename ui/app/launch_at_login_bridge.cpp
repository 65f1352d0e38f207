/*
 * Defines the optional-text conversion and builds LaunchAtLoginBridge's three mirrors of the
 * controller's published values, each emitting its Qt change signal.
 */
#include "ui/app/launch_at_login_bridge.h"

namespace nivora::ui {

// No text gives a null QString, which QML reads as empty.
QString toQString(const std::optional<std::string>& text) { return text ? QString::fromStdString(*text) : QString(); }

LaunchAtLoginBridge::LaunchAtLoginBridge(std::shared_ptr<LaunchAtLoginController> controller, QObject* parent)
    : QObject(parent),
      controller_(std::move(controller)),
      isEnabled_(controller_->isEnabled(), [this] { Q_EMIT isEnabledChanged(); }),
      requiresApproval_(controller_->requiresApproval(), [this] { Q_EMIT requiresApprovalChanged(); }),
      errorMessage_(controller_->errorMessage(), [this] { Q_EMIT errorMessageChanged(); }, toQString) {}

}  // namespace nivora::ui
