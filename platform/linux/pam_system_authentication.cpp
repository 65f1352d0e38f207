/*
 * Authenticates the current user through PAM for a chosen policy. PamSystemAuthentication keeps
 * the main queue, default prompter, configuration and thread counter in one Shared object, which
 * every context it makes also holds. Each context checks its preconditions in evaluatePolicy and
 * reports refusals on a later main-queue turn. Otherwise it hands the transaction to a
 * PamConversation, and invalidating or destroying the context cancels a running one.
 */
#include "platform/linux/pam_system_authentication.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <system_error>

#include "platform/linux/pam_conversation.h"
#include "platform/linux/pam_error.h"

namespace nivora {

struct PamSystemAuthentication::Shared {
  std::shared_ptr<MainQueue> mainQueue;
  std::shared_ptr<PasswordPrompter> defaultPrompter;
  Configuration configuration;
  std::shared_ptr<std::atomic<int>> runningThreads;

  const std::string& serviceFor(AuthenticationPolicy policy) const {
    // accountPassword uses the password service; every other policy uses the device-owner service.
    return policy == AuthenticationPolicy::accountPassword ? configuration.passwordService
                                                           : configuration.deviceOwnerService;
  }

  bool isServiceInstalled(const std::string& service) const {
    // A name that is not a plain file name could point PAM outside its folders.
    if (service.empty() || service.find('/') != std::string::npos || service == "." || service == "..") return false;
    for (const auto& directory : configuration.serviceDirectories) {
      std::error_code error;
      // The service counts as installed if any configured directory holds a regular file of that
      // name; a filesystem error counts as absent.
      if (std::filesystem::is_regular_file(directory / service, error)) return true;
    }
    return false;
  }
};

namespace {

std::optional<std::string> currentUserName() {
  long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  // sysconf returns -1 when there is no fixed limit, and 16384 bytes are used in that case.
  std::string buffer(size > 0 ? static_cast<std::size_t>(size) : 16384, '\0');
  passwd entry{};
  passwd* found = nullptr;
  // The lookup fails on an error, on no entry for the real user id, or on an entry without a name.
  if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found || !found->pw_name) {
    return std::nullopt;
  }
  return std::string(found->pw_name);
}

class PamAuthenticationContext final : public AuthenticationContext {
 public:
  explicit PamAuthenticationContext(std::shared_ptr<PamSystemAuthentication::Shared> shared)
      : shared_(std::move(shared)) {}
  ~PamAuthenticationContext() override {
    // Cancels a conversation that may still be asking, so its PAM thread stops waiting for a
    // prompt nobody will answer.
    if (conversation_) conversation_->invalidate();
  }

  void setLocalizedCancelTitle(std::string title) override { cancelTitle_ = std::move(title); }
  void setPasswordPrompter(std::shared_ptr<PasswordPrompter> prompter) override { prompter_ = std::move(prompter); }

  void evaluatePolicy(AuthenticationPolicy policy, std::string localizedReason, AuthenticationReply reply) override {
    if (invalidated_) return fail(std::move(reply), AuthenticationError::from(AuthenticationErrc::appCancel));
    // Each context runs one evaluation at a time. Once the earlier one has replied, a new one may
    // start and replaces it.
    if (conversation_ && !conversation_->hasReplied()) {
      return fail(std::move(reply), pamError(PamErrc::evaluationInProgress));
    }
    const std::string& service = shared_->serviceFor(policy);
    if (!shared_->isServiceInstalled(service)) {
      return fail(std::move(reply), pamError(PamErrc::serviceMissing, "Install the PAM service “" + service +
                                                                         "” by running the program's set-up again."));
    }
    // A prompter set on this context takes precedence over the default one.
    auto prompter = prompter_ ? prompter_ : shared_->defaultPrompter;
    if (!prompter) return fail(std::move(reply), pamError(PamErrc::noPrompter));
    auto user = currentUserName();
    if (!user) return fail(std::move(reply), pamError(PamErrc::unknownUser));

    PamConversation::Setup setup{service, std::move(*user), std::move(localizedReason), cancelTitle_, std::nullopt};
    // An unset or empty DISPLAY leaves the display item out.
    if (const char* display = std::getenv("DISPLAY"); display && *display) setup.display = display;
    conversation_ = PamConversation::start(shared_->mainQueue, std::move(prompter), std::move(setup), std::move(reply),
                                           shared_->runningThreads);
  }

  void invalidate() override {
    // After this, every later evaluation fails with appCancel, even when no conversation was
    // started.
    invalidated_ = true;
    if (conversation_) conversation_->invalidate();
  }

 private:
  // Every reply, even an immediate refusal, arrives on a later turn of the main queue.
  void fail(AuthenticationReply reply, AuthenticationError error) {
    shared_->mainQueue->post([reply = std::move(reply), error = std::move(error)] { reply(std::unexpected(error)); });
  }

  std::shared_ptr<PamSystemAuthentication::Shared> shared_;
  std::string cancelTitle_ = "Cancel";
  std::shared_ptr<PasswordPrompter> prompter_;
  std::shared_ptr<PamConversation> conversation_;
  bool invalidated_ = false;
};

}  // namespace

PamSystemAuthentication::PamSystemAuthentication(std::shared_ptr<MainQueue> mainQueue,
                                                 std::shared_ptr<PasswordPrompter> defaultPrompter,
                                                 Configuration configuration)
    : shared_(std::make_shared<Shared>()), runningThreads_(std::make_shared<std::atomic<int>>(0)) {
  shared_->mainQueue = std::move(mainQueue);
  shared_->defaultPrompter = std::move(defaultPrompter);
  shared_->configuration = std::move(configuration);
  shared_->runningThreads = runningThreads_;
}

std::shared_ptr<AuthenticationContext> PamSystemAuthentication::makeContext() {
  return std::make_shared<PamAuthenticationContext>(shared_);
}

const std::string& PamSystemAuthentication::serviceFor(AuthenticationPolicy policy) const {
  return shared_->serviceFor(policy);
}

bool PamSystemAuthentication::isServiceInstalled(const std::string& service) const {
  return shared_->isServiceInstalled(service);
}

}  // namespace nivora
