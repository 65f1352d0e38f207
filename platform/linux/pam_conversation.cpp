#include "platform/linux/pam_conversation.h"

#include <security/pam_appl.h>
#include <string.h>

#include <cstdlib>
#include <thread>
#include <vector>

#include "platform/linux/pam_error.h"

namespace nivora {

namespace {

void freeResponses(pam_response* responses, int count) {
  if (!responses) return;
  for (int i = 0; i < count; ++i) {
    if (char* text = responses[i].resp) {
      wipeMemory(text, ::strlen(text));
      std::free(text);
    }
  }
  std::free(responses);
}

// What the user's answer means, by PAM's result code. The user is told apart from the system by
// the answer alone: every kind of wrong or refused credential is a failed authentication.
AuthenticationResult resultOf(int code, pam_handle_t* handle) {
  switch (code) {
    case PAM_SUCCESS:
      return true;
    case PAM_AUTH_ERR:
    case PAM_CRED_INSUFFICIENT:
    case PAM_MAXTRIES:
    case PAM_USER_UNKNOWN:
    case PAM_PERM_DENIED:
      return std::unexpected(AuthenticationError::from(AuthenticationErrc::authenticationFailed));
    case PAM_AUTHINFO_UNAVAIL:
      return std::unexpected(pamError(PamErrc::informationUnavailable));
    default:
      return std::unexpected(pamError(PamErrc::systemError, std::string("(") + ::pam_strerror(handle, code) + ")"));
  }
}

}  // namespace

std::shared_ptr<PamConversation> PamConversation::start(std::shared_ptr<MainQueue> mainQueue,
                                                        std::shared_ptr<PasswordPrompter> prompter, Setup setup,
                                                        Completion completion,
                                                        std::shared_ptr<std::atomic<int>> runningThreads) {
  std::shared_ptr<PamConversation> conversation(new PamConversation(
      std::move(mainQueue), std::move(prompter), std::move(setup), std::move(completion), std::move(runningThreads)));
  ++*conversation->runningThreads_;
  // Detached: a module may block for long (a fingerprint reader waiting for a finger) and must not
  // hold up the main thread when the program no longer wants its answer.
  std::thread([conversation] { conversation->run(); }).detach();
  return conversation;
}

PamConversation::PamConversation(std::shared_ptr<MainQueue> mainQueue, std::shared_ptr<PasswordPrompter> prompter,
                                 Setup setup, Completion completion,
                                 std::shared_ptr<std::atomic<int>> runningThreads)
    : mainQueue_(std::move(mainQueue)), prompter_(std::move(prompter)), setup_(std::move(setup)),
      completion_(std::move(completion)), runningThreads_(std::move(runningThreads)) {}

PamConversation::~PamConversation() = default;

void PamConversation::run() {
  AuthenticationResult result = authenticate();
  {
    std::lock_guard lock(mutex_);
    // The user's or the program's cancel decides the answer, whatever PAM made of the aborted
    // conversation.
    if (ending_ == Ending::userCancel) {
      result = std::unexpected(AuthenticationError::from(AuthenticationErrc::userCancel));
    } else if (ending_ == Ending::programCancel) {
      result = std::unexpected(AuthenticationError::from(AuthenticationErrc::appCancel));
    }
  }
  // PAM is done with this thread. Counted before the last post, so that whoever waits on the main
  // queue for the count sees it once that post arrives.
  --*runningThreads_;
  auto self = shared_from_this();
  mainQueue_->post([self, result = std::move(result)]() mutable { self->finish(std::move(result)); });
}

AuthenticationResult PamConversation::authenticate() {
  const pam_conv conversation{&PamConversation::converse, this};
  pam_handle_t* handle = nullptr;
  int code = ::pam_start(setup_.service.c_str(), setup_.user.c_str(), &conversation, &handle);
  if (code != PAM_SUCCESS) {
    AuthenticationResult result = std::unexpected(
        pamError(PamErrc::systemError, std::string("(") + ::pam_strerror(handle, code) + ")"));
    if (handle) ::pam_end(handle, code);
    return result;
  }
  if (setup_.display) ::pam_set_item(handle, PAM_XDISPLAY, setup_.display->c_str());

  code = ::pam_authenticate(handle, 0);
  AuthenticationResult result = resultOf(code, handle);
  if (code == PAM_SUCCESS) {
    // A module may replace the user; only the account running the program may pass.
    const void* item = nullptr;
    if (::pam_get_item(handle, PAM_USER, &item) != PAM_SUCCESS || !item ||
        setup_.user != static_cast<const char*>(item)) {
      result = std::unexpected(AuthenticationError::from(AuthenticationErrc::authenticationFailed));
    }
  }
  ::pam_end(handle, code);
  return result;
}

int PamConversation::converse(int count, const pam_message** messages, pam_response** responses, void* data) {
  if (count <= 0 || !messages || !responses) return PAM_CONV_ERR;
  auto* self = static_cast<PamConversation*>(data);
  auto* replies = static_cast<pam_response*>(std::calloc(static_cast<std::size_t>(count), sizeof(pam_response)));
  if (!replies) return PAM_BUF_ERR;

  for (int i = 0; i < count; ++i) {
    const pam_message& message = *messages[i];
    const std::string text = message.msg ? message.msg : "";
    switch (message.msg_style) {
      case PAM_PROMPT_ECHO_OFF:
      case PAM_PROMPT_ECHO_ON: {
        auto answer = self->ask(text, message.msg_style == PAM_PROMPT_ECHO_ON);
        if (!answer) {
          freeResponses(replies, count);
          return PAM_CONV_ERR;
        }
        // PAM frees (and its modules wipe) the copy it is given; ours is wiped when `answer` goes.
        replies[i].resp = ::strdup(answer->c_str());
        if (!replies[i].resp) {
          freeResponses(replies, count);
          return PAM_BUF_ERR;
        }
        break;
      }
      case PAM_TEXT_INFO:
      case PAM_ERROR_MSG:
        self->tell(text, message.msg_style == PAM_ERROR_MSG);
        break;
      default:
        // Binary prompts belong to special clients; the program cannot answer them.
        freeResponses(replies, count);
        return PAM_CONV_ERR;
    }
  }
  *responses = replies;
  return PAM_SUCCESS;
}

std::optional<SecretText> PamConversation::ask(const std::string& message, bool echo) {
  std::uint64_t question = 0;
  {
    std::lock_guard lock(mutex_);
    if (ending_ != Ending::none) return std::nullopt;
    question = ++question_;
    answer_.reset();
  }
  PasswordPrompt prompt{setup_.reason, message, setup_.cancelTitle, echo};
  std::weak_ptr<PamConversation> weak = weak_from_this();
  mainQueue_->post([weak, question, prompt = std::move(prompt)]() mutable {
    auto self = weak.lock();
    if (!self || self->replied_) return;
    self->prompter_->ask(std::move(prompt), [weak, question](std::optional<SecretText> answer) {
      if (auto self = weak.lock()) self->deliver(question, std::move(answer));
    });
  });

  std::unique_lock lock(mutex_);
  answered_.wait(lock, [&] { return ending_ != Ending::none || answer_.has_value(); });
  if (ending_ != Ending::none) {
    answer_.reset();
    return std::nullopt;
  }
  std::optional<SecretText> answer = std::move(answer_);
  answer_.reset();
  return answer;
}

void PamConversation::tell(const std::string& message, bool isError) {
  std::weak_ptr<PamConversation> weak = weak_from_this();
  mainQueue_->post([weak, message, isError] {
    auto self = weak.lock();
    if (self && !self->replied_) self->prompter_->showMessage(message, isError);
  });
}

void PamConversation::deliver(std::uint64_t question, std::optional<SecretText> answer) {
  {
    std::lock_guard lock(mutex_);
    if (question != question_ || ending_ != Ending::none || answer_) return;  // stale; wiped on return
    if (answer) {
      answer_ = std::move(answer);
    } else {
      ending_ = Ending::userCancel;
    }
  }
  answered_.notify_all();
}

void PamConversation::invalidate() {
  {
    std::lock_guard lock(mutex_);
    if (ending_ == Ending::none) ending_ = Ending::programCancel;
    answer_.reset();
  }
  answered_.notify_all();
  if (replied_) return;
  auto self = shared_from_this();
  mainQueue_->post([self] { self->finish(std::unexpected(AuthenticationError::from(AuthenticationErrc::appCancel))); });
}

void PamConversation::finish(AuthenticationResult result) {
  if (replied_) return;
  replied_ = true;
  prompter_->close();
  auto completion = std::move(completion_);
  completion_ = nullptr;
  if (completion) completion(std::move(result));
}

}  // namespace nivora
