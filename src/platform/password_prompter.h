#pragma once

#include <functional>
#include <optional>
#include <string>

#include "platform/secret_text.h"

namespace nivora {

// One question of the system's authentication, as the program's own password field shows it.
struct PasswordPrompt {
  // Why the program asks ("Open Private Notes", "pause app protection").
  std::string reason;
  // What the authentication stack asks for ("Password: ").
  std::string message;
  // The title of the cancel button.
  std::string cancelTitle;
  // The answer may be shown as it is typed (a user name, a one-time code); a password never is.
  bool echo = false;

  bool operator==(const PasswordPrompt&) const = default;
};

// Draws the password field that answers the system's authentication: inside the gate panel for the
// gate, a small modal window for the other requests. Main thread only; one conversation at a time.
class PasswordPrompter {
 public:
  virtual ~PasswordPrompter() = default;

  using Answer = std::function<void(std::optional<SecretText>)>;

  // Shows the prompt. `answer` is called at most once, on the main thread: with what the user
  // typed, or with nothing when the user chose cancel. It may be dropped unanswered after close().
  virtual void ask(PasswordPrompt prompt, Answer answer) = 0;
  // A message of the authentication stack ("Place your finger on the reader", "Authentication
  // failure"), shown beside the prompt until the next one.
  virtual void showMessage(std::string message, bool isError) = 0;
  // The conversation is over (answered, failed, cancelled or invalidated): the prompt goes away.
  virtual void close() = 0;
};

}  // namespace nivora
