/*
 * Drives the screen that stands between the user and a protected application. It wraps a face
 * unlock session, mirrors the session's state, blink instruction and diagnostics into one
 * published status, and offers the system owner authentication as a fallback. Subscriptions set up
 * in create refresh the status on every session change. A face unlock or a successful system
 * answer calls onAuthenticated, and leaving calls onLeave; both go through complete, which acts at
 * most once. While a system prompt is pending the face session is stopped, and only the answer
 * from the current context is acted on.
 */
#include "darodo/app_unlock_gate_view_model.h"

#include "app/protection_action_authorization.h"

namespace nivora {

std::shared_ptr<AppUnlockGateViewModel> AppUnlockGateViewModel::create(std::string applicationName,
                                                                       const AppUnlockGateServices& services,
                                                                       std::function<void()> onAuthenticated,
                                                                       std::function<void()> onLeave) {
  // observeSession uses weak_from_this, which needs the object to be owned by a shared_ptr first,
  // so it runs after construction instead of in the constructor.
  std::shared_ptr<AppUnlockGateViewModel> model(new AppUnlockGateViewModel(
      std::move(applicationName), services, std::move(onAuthenticated), std::move(onLeave)));
  model->observeSession();
  return model;
}

AppUnlockGateViewModel::AppUnlockGateViewModel(std::string applicationName, const AppUnlockGateServices& services,
                                               std::function<void()> onAuthenticated, std::function<void()> onLeave)
    : applicationName_(std::move(applicationName)),
      session_(UnlockViewModel::create(services.camera, services.store, services.featurePrintService,
                                       services.makeAnalyzer,
                                       services.preferences ? UnlockViewModel::defaultPolicy(*services.preferences)
                                                            : MatchPolicy(),
                                       services.clock)),
      systemAuthentication_(services.systemAuthentication),
      mainQueue_(services.mainQueue),
      onAuthenticated_(std::move(onAuthenticated)),
      onLeave_(std::move(onLeave)),
      sessionState_(session_->state().get()),
      blinkInstruction_(session_->blinkInstruction().get()),
      diagnostics_(session_->diagnostics().get()),
      status_(status(applicationName_, sessionState_, false, blinkInstruction_, diagnostics_)) {}

AppUnlockGateViewModel::~AppUnlockGateViewModel() {
  // A prompt still showing ends with the screen; its late answer finds nobody.
  if (authenticationContext_) authenticationContext_->invalidate();
}

void AppUnlockGateViewModel::observeSession() {
  std::weak_ptr<AppUnlockGateViewModel> weak = weak_from_this();
  // Kept in subscriptions_, so they end with the view model; each holds only a weak reference.
  subscriptions_.push_back(session_->state().subscribe([weak](const UnlockState& state) {
    if (auto self = weak.lock()) {
      self->sessionState_ = state;
      self->refreshStatus();
    }
  }));
  subscriptions_.push_back(session_->blinkInstruction().subscribe([weak](const std::string& instruction) {
    if (auto self = weak.lock()) {
      self->blinkInstruction_ = instruction;
      self->refreshStatus();
    }
  }));
  subscriptions_.push_back(session_->diagnostics().subscribe([weak](const std::optional<std::string>& diagnostics) {
    if (auto self = weak.lock()) {
      self->diagnostics_ = diagnostics;
      self->refreshStatus();
    }
  }));
  subscriptions_.push_back(session_->unlocked().subscribe([weak](const bool& unlocked) {
    // Only a true value completes; a false one is ignored.
    if (auto self = weak.lock(); self && unlocked) self->finishAuthentication();
  }));
}

// Depends only on its arguments, so refreshStatus can compare results. The title follows the
// session state alone; detail and symbol come from the prompt while one shows; the tint always
// follows the state. E.g. notRecognized with no diagnostics and no prompt gives "Face not
// recognized", "Try again or use system authentication", exclamationmark and danger.
AppUnlockGateStatus AppUnlockGateViewModel::status(const std::string& applicationName, UnlockState state,
                                                   bool isUsingSystemAuthentication,
                                                   const std::string& blinkInstruction,
                                                   const std::optional<std::string>& diagnostics) {
  AppUnlockGateStatus result;
  switch (state) {
    case UnlockState::notRecognized:
      result.title = "Face not recognized";
      break;
    case UnlockState::unlocked:
      result.title = "App unlocked";
      break;
    default:
      result.title = "Darodo " + applicationName;
      break;
  }

  if (isUsingSystemAuthentication) {
    result.detail = "Complete the system authentication prompt";
    result.symbol = "touchid";
  } else {
    switch (state) {
      case UnlockState::lookingForFace:
        result.detail = "Look toward the camera";
        result.symbol = "face.dashed";
        break;
      case UnlockState::faceFound:
        result.detail = "Identity located · hold still";
        result.symbol = "faceid";
        break;
      case UnlockState::blinkOnce:
        result.detail = blinkInstruction;
        result.symbol = "eye.fill";
        break;
      case UnlockState::checking:
        result.detail = "Matching securely on this computer";
        result.symbol = "faceid";
        break;
      case UnlockState::unlocked:
        result.detail = "Face and liveness verified";
        result.symbol = "checkmark";
        break;
      case UnlockState::notRecognized:
        result.detail = diagnostics.value_or("Try again or use system authentication");
        result.symbol = "exclamationmark";
        break;
    }
  }

  switch (state) {
    case UnlockState::blinkOnce:
      result.tint = StateTint::warning;
      break;
    case UnlockState::notRecognized:
      result.tint = StateTint::danger;
      break;
    case UnlockState::unlocked:
      result.tint = StateTint::success;
      break;
    default:
      result.tint = StateTint::accent;
      break;
  }

  // During a prompt the event is the systemAuthenticationEvent constant; otherwise it is the
  // state's underlying integer.
  result.event = isUsingSystemAuthentication ? systemAuthenticationEvent : static_cast<int>(state);
  // Both the notch and the system authentication option are off once unlocked or while a prompt is
  // up.
  result.isNotchActive = state != UnlockState::unlocked && !isUsingSystemAuthentication;
  result.canAuthenticateWithSystem = state != UnlockState::unlocked && !isUsingSystemAuthentication;
  return result;
}

void AppUnlockGateViewModel::refreshStatus() {
  auto next = status(applicationName_, sessionState_, isUsingSystemAuthentication_.get(), blinkInstruction_,
                     diagnostics_);
  // Publishing only on change spares observers repeated identical updates.
  if (next != status_.get()) status_.set(std::move(next));
}

void AppUnlockGateViewModel::didAppear() {
  // A completed screen never restarts the camera when it appears again.
  if (didComplete_) return;
  session_->start();
}

void AppUnlockGateViewModel::didDisappear() {
  // Disappearing counts as completion without calling either outcome, so later unlocks and prompt
  // answers do nothing.
  didComplete_ = true;
  if (auto context = std::exchange(authenticationContext_, nullptr)) context->invalidate();
  session_->stop();
}

void AppUnlockGateViewModel::finishAuthentication() { complete(onAuthenticated_); }

void AppUnlockGateViewModel::leaveApp() { complete(onLeave_); }

void AppUnlockGateViewModel::complete(const std::function<void()>& outcome) {
  // Guards against a second outcome, e.g. an unlock that arrives after leaveApp does nothing.
  if (didComplete_) return;
  didComplete_ = true;
  // Cleared before invalidating, so any answer from this context fails the context check in
  // systemAuthenticationDidAnswer.
  if (auto context = std::exchange(authenticationContext_, nullptr)) context->invalidate();
  session_->stop();
  // A copy: the host may end this screen from inside the callback.
  if (auto callback = outcome) callback();
}

void AppUnlockGateViewModel::authenticateWithSystem() {
  // Ignored after completion or while a prompt is already in progress.
  if (didComplete_ || isUsingSystemAuthentication_.get()) return;
  // An error from an earlier attempt is cleared when a new one begins.
  systemAuthenticationError_.set(std::nullopt);
  isUsingSystemAuthentication_.set(true);
  refreshStatus();
  // The camera is released while the prompt shows.
  session_->stop();

  auto context = systemAuthentication_ ? systemAuthentication_->makeContext() : nullptr;
  // With no service or no context, the failure goes straight through the answer path with a null
  // context, which matches the still-empty authenticationContext_ and resumes the face session.
  if (!context) {
    const auto code = make_error_code(AuthorizationErrc::promptUnavailable);
    systemAuthenticationDidAnswer(nullptr, std::unexpected(AuthenticationError{code, code.message()}));
    return;
  }
  context->setLocalizedCancelTitle(cancelTitle);
  context->setPasswordPrompter(passwordPrompt_);
  // Stored before the post, so both the deferred evaluation and its answer can check that this
  // context is still the current one.
  authenticationContext_ = context;

  std::weak_ptr<AppUnlockGateViewModel> weak = weak_from_this();
  // The prompt is shown on a later main-queue turn, with the reason taken now.
  mainQueue_->post([weak, context, reason = systemAuthenticationReason()] {
    auto self = weak.lock();
    // The screen completed, or this prompt was ended, before it could be shown.
    if (!self || self->authenticationContext_ != context) return;
    context->evaluatePolicy(AuthenticationPolicy::deviceOwnerAuthentication, reason,
                            [weak, context](AuthenticationResult result) {
                              if (auto self = weak.lock()) self->systemAuthenticationDidAnswer(context, result);
                            });
  });
}

void AppUnlockGateViewModel::cancelSystemAuthentication() {
  if (didComplete_ || !isUsingSystemAuthentication_.get()) return;
  // A question on show is answered with the user's cancel; otherwise (a fingerprint reader waiting,
  // an answer being checked) the prompt is ended by the program.
  if (passwordPrompt_->cancel()) return;
  if (authenticationContext_) authenticationContext_->invalidate();
}

void AppUnlockGateViewModel::systemAuthenticationDidAnswer(const std::shared_ptr<AuthenticationContext>& context,
                                                           const AuthenticationResult& result) {
  // Answers from a replaced or ended context, or arriving after completion, are dropped.
  if (didComplete_ || authenticationContext_ != context) return;
  authenticationContext_ = nullptr;
  isUsingSystemAuthentication_.set(false);
  refreshStatus();
  // Success needs both an answer and a true value.
  if (result && *result) {
    finishAuthentication();
    return;
  }
  if (!result) {
    // A cancellation returns to the face session without an error message.
    if (!result.error().isCancellation()) systemAuthenticationError_.set(result.error().description);
  } else {
    // A refusal without an error is a failed authentication, never a release.
    systemAuthenticationError_.set(AuthenticationError::from(AuthenticationErrc::authenticationFailed).description);
  }
  // Every answer that is not a success resumes the face session the prompt had stopped.
  session_->start();
}

}  // namespace nivora
