#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/password_prompter.h"
#include "platform/system_authentication.h"
#include "support/main_queue.h"

struct pam_message;
struct pam_response;

namespace nivora {

// One PAM transaction (pam_start, pam_authenticate, pam_end) on a thread of its own, whose
// questions are answered on the main thread by a PasswordPrompter. The PAM thread blocks while the
// user types; invalidate() or the user's cancel unblocks it at once.
class PamConversation : public std::enable_shared_from_this<PamConversation> {
 public:
  struct Setup {
    std::string service;
    std::string user;
    // Reason and cancel title shown with every question.
    std::string reason;
    std::string cancelTitle;
    // The X display the user sits at, for modules that want to know (PAM_XDISPLAY).
    std::optional<std::string> display;
  };
  using Completion = std::function<void(AuthenticationResult)>;

  // Starts the transaction. `completion` is called exactly once, on the main queue.
  // `runningThreads` counts the PAM threads still alive.
  static std::shared_ptr<PamConversation> start(std::shared_ptr<MainQueue> mainQueue,
                                                std::shared_ptr<PasswordPrompter> prompter, Setup setup,
                                                Completion completion,
                                                std::shared_ptr<std::atomic<int>> runningThreads);
  ~PamConversation();
  PamConversation(const PamConversation&) = delete;
  PamConversation& operator=(const PamConversation&) = delete;

  // Main thread. Ends the conversation with appCancel (unless it has already replied) and lets
  // the PAM thread return from a question at once.
  void invalidate();
  // Main thread. True once the completion has been called.
  bool hasReplied() const { return replied_; }

 private:
  enum class Ending { none, userCancel, programCancel };

  PamConversation(std::shared_ptr<MainQueue> mainQueue, std::shared_ptr<PasswordPrompter> prompter, Setup setup,
                  Completion completion, std::shared_ptr<std::atomic<int>> runningThreads);

  // PAM thread.
  void run();
  AuthenticationResult authenticate();
  static int converse(int count, const ::pam_message** messages, ::pam_response** responses,
                      void* data);
  // Asks on the main thread and waits; nothing when the conversation is ending.
  std::optional<SecretText> ask(const std::string& message, bool echo);
  void tell(const std::string& message, bool isError);

  // Main thread.
  void deliver(std::uint64_t question, std::optional<SecretText> answer);
  void finish(AuthenticationResult result);

  std::shared_ptr<MainQueue> mainQueue_;
  std::shared_ptr<PasswordPrompter> prompter_;
  const Setup setup_;
  Completion completion_;
  std::shared_ptr<std::atomic<int>> runningThreads_;
  bool replied_ = false;

  std::mutex mutex_;
  std::condition_variable answered_;
  Ending ending_ = Ending::none;
  std::uint64_t question_ = 0;
  std::optional<SecretText> answer_;
};

}  // namespace nivora
