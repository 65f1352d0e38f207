#include "ui/shared/password_prompt_window.h"

#include <QQmlEngine>

#include "ui/shared/dialog_window.h"
#include "ui/shared/password_prompt_bridge.h"

namespace nivora::ui {

PasswordPromptWindow::PasswordPromptWindow(QQmlEngine* engine)
    : engine_(engine), bridge_(std::make_unique<PasswordPromptBridge>(model_)) {
  subscription_ = model_->isOpen().subscribe([this](const bool& open) { openChanged(open); });
}

PasswordPromptWindow::~PasswordPromptWindow() {
  subscription_.cancel();
  // The window's QML binds to the bridge: it goes first.
  window_.reset();
  // A conversation still waiting for an answer hears the user's cancel.
  model_->cancel();
}

void PasswordPromptWindow::openChanged(bool open) {
  if (!open) {
    if (window_) window_->hide();
    return;
  }
  if (!window_) {
    std::weak_ptr<PasswordPromptModel> model = model_;
    window_ = std::make_unique<DialogWindow>(
        engine_.data(), QUrl(QStringLiteral("qrc:/Nivora/shared/PasswordPromptDialog.qml")),
        QVariantMap{{QStringLiteral("prompt"), QVariant::fromValue(bridge_.get())}}, [model] {
          if (auto strong = model.lock()) strong->cancel();
        });
  }
  window_->present();
}

}  // namespace nivora::ui
