/*
 * Puts the actions that weaken protection behind the account password. request marks the
 * authorization busy, posts the work to the main queue and runs the injected authenticate
 * function. A success or a cancellation finishes the request at once; any other failure is first
 * passed to reportError and finishes when the user dismisses it. requirePassword supplies a
 * default authenticate function over the system authentication. The error category gives the
 * prompt-creation failure its own code and message.
 */
#include "app/protection_action_authorization.h"

namespace nivora {

namespace {

// Any code other than promptUnavailable gets the generic text.
class AuthorizationCategory final : public std::error_category {
 public:
  const char* name() const noexcept override { return "NivoraAuthorization"; }
  std::string message(int code) const override {
    if (static_cast<AuthorizationErrc>(code) == AuthorizationErrc::promptUnavailable) {
      return "The password prompt could not be created.";
    }
    return "The authorization failed.";
  }
};

}  // namespace

const std::error_category& authorizationCategory() {
  // A function-local static yields one category object, and error categories compare by identity,
  // so every code built here shares the same category.
  static const AuthorizationCategory category;
  return category;
}

std::error_code make_error_code(AuthorizationErrc code) { return {static_cast<int>(code), authorizationCategory()}; }

std::shared_ptr<ProtectionActionAuthorization> ProtectionActionAuthorization::create(
    std::shared_ptr<MainQueue> mainQueue, Authenticate authenticate, ReportError reportError) {
  return std::shared_ptr<ProtectionActionAuthorization>(
      new ProtectionActionAuthorization(std::move(mainQueue), std::move(authenticate), std::move(reportError)));
}

ProtectionActionAuthorization::ProtectionActionAuthorization(std::shared_ptr<MainQueue> mainQueue,
                                                             Authenticate authenticate, ReportError reportError)
    : mainQueue_(std::move(mainQueue)),
      authenticate_(std::move(authenticate)),
      reportError_(std::move(reportError)) {}

ProtectionActionAuthorization::Authenticate ProtectionActionAuthorization::requirePassword(
    std::shared_ptr<SystemAuthentication> authentication) {
  return [authentication](const std::string& reason, AuthenticationReply reply) {
    // A null authentication service and a context that could not be made both answer with
    // promptUnavailable instead of showing a prompt.
    auto context = authentication ? authentication->makeContext() : nullptr;
    if (!context) {
      const auto code = make_error_code(AuthorizationErrc::promptUnavailable);
      reply(std::unexpected(AuthenticationError{code, code.message()}));
      return;
    }
    context->setLocalizedCancelTitle("Cancel");
    context->evaluatePolicy(AuthenticationPolicy::accountPassword, reason,
                            [context, reply](AuthenticationResult result) {
                              context->invalidate();
                              reply(std::move(result));
                            });
  };
}

void ProtectionActionAuthorization::request(const std::string& reason, std::function<void(bool)> completion) {
  // A second request while one is pending is refused at once and leaves the busy flag alone, so
  // the first request's state stays intact.
  if (isAuthenticating_.get()) {
    completion(false);
    return;
  }
  isAuthenticating_.set(true);
  std::weak_ptr<ProtectionActionAuthorization> weak = weak_from_this();
  // Let the event that asked (a click, a menu choice, a quit command) finish first.
  mainQueue_->post([weak, reason, completion] {
    auto self = weak.lock();
    if (!self) return;
    self->authenticate_(reason, [weak, completion](AuthenticationResult result) {
      auto self = weak.lock();
      if (!self) return;
      // A successful result carries the user's answer, which may itself be false.
      if (result) {
        self->finish(*result, completion);
        return;
      }
      // A cancellation clears the busy flag and answers false without an alert.
      if (result.error().isCancellation()) {
        self->finish(false, completion);
        return;
      }
      // Still busy while the user reads the alert.
      self->reportError_(result.error(), [weak, completion] {
        if (auto self = weak.lock()) self->finish(false, completion);
      });
    });
  });
}

void ProtectionActionAuthorization::finish(bool result, const std::function<void(bool)>& completion) {
  // Cleared before completion runs, so the completion can start a new request without being
  // refused.
  isAuthenticating_.set(false);
  completion(result);
}

}  // namespace nivora
