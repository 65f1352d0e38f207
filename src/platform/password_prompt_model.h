#pragma once

#include <optional>
#include <string>

#include "platform/password_prompter.h"
#include "support/signal.h"

namespace nivora {

// A PasswordPrompter whose state a screen draws: the question on show, the messages of the
// authentication stack, and the user's answer or cancel. One conversation at a time. Main thread.
class PasswordPromptModel final : public PasswordPrompter {
 public:
  struct Message {
    std::string text;
    bool isError = false;
    bool operator==(const Message&) const = default;
  };

  void ask(PasswordPrompt prompt, Answer answer) override;
  void showMessage(std::string message, bool isError) override;
  void close() override;

  // The user confirmed what they typed. False when no question waits for an answer; the text is
  // then wiped unused.
  bool submit(SecretText answer);
  // The user chose the cancel button: the waiting question is answered with nothing. With none
  // waiting (the answer is being checked, or the stack shows only a message), the next question
  // of this conversation is answered with nothing at once. Returns whether a question was answered.
  bool cancel();

  // From the first question or message of a conversation until it is over.
  const Published<bool>& isOpen() const { return isOpen_; }
  // The latest question; it stays while its answer is checked.
  const Published<std::optional<PasswordPrompt>>& prompt() const { return prompt_; }
  // A question waits for the user's answer.
  const Published<bool>& isAwaitingAnswer() const { return isAwaitingAnswer_; }
  // The latest message of the authentication stack, until the next one or the end.
  const Published<std::optional<Message>>& message() const { return message_; }

 private:
  void open();

  Answer answer_;
  bool cancelRequested_ = false;
  Published<bool> isOpen_{false};
  Published<std::optional<PasswordPrompt>> prompt_;
  Published<bool> isAwaitingAnswer_{false};
  Published<std::optional<Message>> message_;
};

}  // namespace nivora
