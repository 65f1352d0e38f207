#pragma once

#include <QPointer>
#include <memory>

#include "platform/password_prompt_model.h"
#include "support/subscription.h"

class QQmlEngine;

namespace nivora::ui {

class DialogWindow;
class PasswordPromptBridge;

// The program's default password prompt (the PasswordPrompter of PamSystemAuthentication): a small
// modal window that shows the reason, the password field and the given cancel title while a
// conversation lasts, one request at a time. Its cancel, Escape and close button answer with the
// user's cancel. GUI thread; the engine must outlive it.
class PasswordPromptWindow final {
 public:
  explicit PasswordPromptWindow(QQmlEngine* engine);
  ~PasswordPromptWindow();
  PasswordPromptWindow(const PasswordPromptWindow&) = delete;
  PasswordPromptWindow& operator=(const PasswordPromptWindow&) = delete;

  std::shared_ptr<PasswordPrompter> prompter() const { return model_; }
  const std::shared_ptr<PasswordPromptModel>& model() const { return model_; }
  // The window while it exists (made on the first conversation), for tests.
  DialogWindow* window() const { return window_.get(); }

 private:
  void openChanged(bool open);

  QPointer<QQmlEngine> engine_;
  std::shared_ptr<PasswordPromptModel> model_ = std::make_shared<PasswordPromptModel>();
  std::unique_ptr<PasswordPromptBridge> bridge_;
  std::unique_ptr<DialogWindow> window_;
  Subscription subscription_;
};

}  // namespace nivora::ui
