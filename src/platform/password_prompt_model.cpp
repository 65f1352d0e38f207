#include "platform/password_prompt_model.h"

#include <utility>

namespace nivora {

void PasswordPromptModel::open() {
  if (!isOpen_.get()) isOpen_.set(true);
}

void PasswordPromptModel::ask(PasswordPrompt prompt, Answer answer) {
  if (cancelRequested_) {
    // The user already chose cancel while nothing was asked.
    if (answer) answer(std::nullopt);
    return;
  }
  // A question left unanswered belongs to a conversation that moved on or to another one: it is
  // not left waiting for an answer that can no longer come.
  if (auto previous = std::exchange(answer_, nullptr)) previous(std::nullopt);
  answer_ = std::move(answer);
  open();
  prompt_.set(std::move(prompt));
  isAwaitingAnswer_.set(true);
}

void PasswordPromptModel::showMessage(std::string message, bool isError) {
  open();
  message_.set(Message{std::move(message), isError});
}

void PasswordPromptModel::close() {
  answer_ = nullptr;
  cancelRequested_ = false;
  if (isAwaitingAnswer_.get()) isAwaitingAnswer_.set(false);
  if (prompt_.get()) prompt_.set(std::nullopt);
  if (message_.get()) message_.set(std::nullopt);
  if (isOpen_.get()) isOpen_.set(false);
}

bool PasswordPromptModel::submit(SecretText answer) {
  auto pending = std::exchange(answer_, nullptr);
  if (!pending) return false;
  isAwaitingAnswer_.set(false);
  pending(std::move(answer));
  return true;
}

bool PasswordPromptModel::cancel() {
  auto pending = std::exchange(answer_, nullptr);
  if (!pending) {
    if (isOpen_.get()) cancelRequested_ = true;
    return false;
  }
  isAwaitingAnswer_.set(false);
  pending(std::nullopt);
  return true;
}

}  // namespace nivora
