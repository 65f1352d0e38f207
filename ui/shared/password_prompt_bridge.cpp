/*
 * Exposes a PasswordPromptModel to QML: four PublishedProperty mirrors follow the model's
 * observables and emit the matching NOTIFY signals, the getters read those mirrors, and submit and
 * cancel call straight into the shared model.
 */
#include "ui/shared/password_prompt_bridge.h"

#include "ui/shared/secret_text_field.h"

namespace nivora::ui {

PasswordPromptBridge::PasswordPromptBridge(std::shared_ptr<PasswordPromptModel> model, QObject* parent)
    : QObject(parent),
      model_(std::move(model)),
      open_(model_->isOpen(), [this] { Q_EMIT openChanged(); }),
      awaitingAnswer_(model_->isAwaitingAnswer(), [this] { Q_EMIT awaitingAnswerChanged(); }),
      prompt_(model_->prompt(), [this] { Q_EMIT promptChanged(); }),
      message_(model_->message(), [this] { Q_EMIT messageChanged(); }) {}

QString PasswordPromptBridge::reason() const {
  // With no prompt on show the mirror holds no value, and this getter and the other prompt-derived
  // ones give an empty string or false instead.
  return prompt_.value() ? QString::fromStdString(prompt_.value()->reason) : QString();
}

QString PasswordPromptBridge::question() const {
  return prompt_.value() ? QString::fromStdString(prompt_.value()->message).trimmed() : QString();
}

QString PasswordPromptBridge::cancelTitle() const {
  return prompt_.value() ? QString::fromStdString(prompt_.value()->cancelTitle) : QString();
}

bool PasswordPromptBridge::echo() const { return prompt_.value() && prompt_.value()->echo; }

QString PasswordPromptBridge::message() const {
  return message_.value() ? QString::fromStdString(message_.value()->text) : QString();
}

bool PasswordPromptBridge::messageIsError() const { return message_.value() && message_.value()->isError; }

bool PasswordPromptBridge::submit(QObject* field) {
  // Anything but a SecretTextField, null included, is refused without submitting or wiping
  // anything; take() empties the field before the model sees the answer.
  auto* secretField = qobject_cast<SecretTextField*>(field);
  if (!secretField) return false;
  return model_->submit(secretField->take());
}

bool PasswordPromptBridge::cancel() { return model_->cancel(); }

}  // namespace nivora::ui
