#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "camera/camera_control.h"
#include "darodo/unlock_view_model.h"
#include "platform/password_prompt_model.h"
#include "platform/preferences.h"
#include "platform/system_authentication.h"
#include "recognition/face_analysis.h"
#include "recognition/feature_printing.h"
#include "storage/face_profile_store.h"
#include "support/clock.h"
#include "support/main_queue.h"
#include "support/signal.h"

namespace nivora {

// What every gate screen is made with besides the gated application: the program's shared
// services.
struct AppUnlockGateServices {
  std::shared_ptr<CameraControl> camera;
  std::shared_ptr<FaceProfileStore> store;
  std::shared_ptr<FeaturePrinting> featurePrintService;
  FaceAnalyzerFactory makeAnalyzer;
  std::shared_ptr<SystemAuthentication> systemAuthentication;
  // Read for the match threshold each time a gate screen is made.
  std::shared_ptr<const Preferences> preferences;
  std::shared_ptr<MainQueue> mainQueue;
  std::shared_ptr<const Clock> clock;
};

// The colour of the gate's state, from the design system's palette.
enum class StateTint { accent, warning, danger, success };

// What the gate shows in its camera notch and status capsule, and whether its system
// authentication button can be pressed.
struct AppUnlockGateStatus {
  std::string title;
  std::string detail;
  std::string symbol;
  StateTint tint = StateTint::accent;
  // Changes whenever the notch should pulse: the session state's position, or 6 while the system
  // authentication runs.
  int event = 0;
  // The notch's arc turns.
  bool isNotchActive = true;
  bool canAuthenticateWithSystem = true;

  bool operator==(const AppUnlockGateStatus&) const = default;
};

// The screen over a protected application: it runs a face verification while it is shown, offers
// the system's authentication instead (answered by the password field of the panel, through its
// own PasswordPromptModel), and reports exactly one outcome, `onAuthenticated` or `onLeave`.
// Main thread.
class AppUnlockGateViewModel : public std::enable_shared_from_this<AppUnlockGateViewModel> {
 public:
  static constexpr const char* cancelTitle = "Return to locked app";
  static constexpr const char* reasonPrefix = "Open ";
  static constexpr int systemAuthenticationEvent = 6;

  static std::shared_ptr<AppUnlockGateViewModel> create(std::string applicationName, const AppUnlockGateServices& services,
                                                        std::function<void()> onAuthenticated,
                                                        std::function<void()> onLeave);
  ~AppUnlockGateViewModel();
  AppUnlockGateViewModel(const AppUnlockGateViewModel&) = delete;
  AppUnlockGateViewModel& operator=(const AppUnlockGateViewModel&) = delete;

  // The notch and capsule for a session state and the screen's own state.
  static AppUnlockGateStatus status(const std::string& applicationName, UnlockState state,
                                    bool isUsingSystemAuthentication, const std::string& blinkInstruction,
                                    const std::optional<std::string>& diagnostics);

  // The screen appeared: face verification starts.
  void didAppear();
  // The screen went away: nothing more happens, no outcome is reported.
  void didDisappear();
  // "Back to other apps".
  void leaveApp();
  // The primary button: the system's authentication instead of the face.
  void authenticateWithSystem();
  // The cancel button of the panel's password field: the system's authentication ends without an
  // error and face verification starts over.
  void cancelSystemAuthentication();

  const std::string& applicationName() const { return applicationName_; }
  // Why the system's authentication is asked for: "Open " and the application's name.
  std::string systemAuthenticationReason() const { return reasonPrefix + applicationName_; }
  bool didComplete() const { return didComplete_; }

  const Published<AppUnlockGateStatus>& status() const { return status_; }
  const Published<bool>& isUsingSystemAuthentication() const { return isUsingSystemAuthentication_; }
  const Published<std::optional<std::string>>& systemAuthenticationError() const { return systemAuthenticationError_; }
  // The session state, for the screen's background tint.
  const Published<UnlockState>& sessionState() const { return session_->state(); }
  const std::shared_ptr<UnlockViewModel>& session() const { return session_; }
  // The panel's own password field, which answers the system's authentication of this screen.
  const std::shared_ptr<PasswordPromptModel>& passwordPrompt() const { return passwordPrompt_; }

 private:
  AppUnlockGateViewModel(std::string applicationName, const AppUnlockGateServices& services,
                         std::function<void()> onAuthenticated, std::function<void()> onLeave);
  void observeSession();
  void finishAuthentication();
  void complete(const std::function<void()>& outcome);
  void systemAuthenticationDidAnswer(const std::shared_ptr<AuthenticationContext>& context,
                                     const AuthenticationResult& result);
  void refreshStatus();

  const std::string applicationName_;
  const std::shared_ptr<UnlockViewModel> session_;
  const std::shared_ptr<SystemAuthentication> systemAuthentication_;
  const std::shared_ptr<MainQueue> mainQueue_;
  const std::shared_ptr<PasswordPromptModel> passwordPrompt_ = std::make_shared<PasswordPromptModel>();
  std::function<void()> onAuthenticated_;
  std::function<void()> onLeave_;

  std::shared_ptr<AuthenticationContext> authenticationContext_;
  bool didComplete_ = false;

  // The session's values as last announced (a published value announces before it stores).
  UnlockState sessionState_;
  std::string blinkInstruction_;
  std::optional<std::string> diagnostics_;
  std::vector<Subscription> subscriptions_;

  Published<bool> isUsingSystemAuthentication_{false};
  Published<std::optional<std::string>> systemAuthenticationError_;
  Published<AppUnlockGateStatus> status_;
};

}  // namespace nivora
