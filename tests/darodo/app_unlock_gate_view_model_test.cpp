/*
 * Tests the view model that gates a locked app. When shown, it starts a face verification session
 * on the camera and maps the session state to the panel's title, detail, symbol, tint and event
 * number. It offers the system authentication prompt as a fallback and stops the camera while that
 * prompt shows. At most one outcome, authenticated or leave, reaches the callbacks; after it, or
 * after the view disappears, later answers and presses do nothing. The session fixture supplies
 * the fake camera, profile store, printing service and analyzer factory, and its frame and
 * answerDistances feed the session one step at a time. This fixture adds the main queue, the fake
 * system authentication and in-memory preferences.
 */
#include "darodo/app_unlock_gate_view_model.h"

#include <gtest/gtest.h>

#include "tests/doubles/fake_system_authentication.h"
#include "tests/doubles/memory_preferences.h"
#include "tests/doubles/session_fixture.h"

namespace nivora::testing {
namespace {

// Distances the tests answer for a comparison that counts as a match under the default threshold.
const std::vector<float> matching{3, 4, 5, 30, 40};
using S = UnlockState;

// A failure of the authentication service itself, with its own description.
class ServiceCategory final : public std::error_category {
 public:
  const char* name() const noexcept override { return "service"; }
  // Every code of this category gives the same message.
  std::string message(int) const override { return "The authentication service is not installed."; }
};
const ServiceCategory serviceCategory;

class AppUnlockGate : public SessionFixture {
 protected:
  void SetUp() override {
    // A profile is stored before the gate exists, so the gate finds one when it appears.
    storeProfile(profile());
    makeGate();
  }
  void makeGate() {
    // Tests call this again to get a fresh gate, for example after changing the preferences or
    // between cases.
    AppUnlockGateServices services{camera,         store,       printing, analyzerFactory(), authentication,
                                   preferences,    mainQueue,   clock};
    gate = AppUnlockGateViewModel::create(
        "Terminal", services, [this] { outcomes.push_back("authenticated"); },
        [this] { outcomes.push_back("leave"); });
  }
  // The verification passes: three matches, a blink, a final match.
  void verifyFace() {
    // Three open-eyed frames, each answered with matching distances.
    for (int index = 0; index < 3; ++index) {
      frame(usable(0.3));
      printing->answerDistances(matching);
    }
    // The single lower value in the middle of this run gives the blink. The last call answers the
    // final comparison.
    for (const double eyes : {0.3, 0.3, 0.1, 0.3, 0.3}) frame(usable(eyes));
    printing->answerDistances(matching);
  }
  // Presses the system authentication button; the prompt is asked on a later turn of the main queue.
  std::shared_ptr<AuthenticationRequest> openPrompt() {
    gate->authenticateWithSystem();
    mainQueue->runUntilIdle();
    // Null when the press asked nothing, for example after an outcome.
    return authentication->requests.empty() ? nullptr : authentication->requests.back();
  }
  const AppUnlockGateStatus& status() const { return gate->status().get(); }

  std::shared_ptr<ManualMainQueue> mainQueue = std::make_shared<ManualMainQueue>(clock);
  std::shared_ptr<FakeSystemAuthentication> authentication = std::make_shared<FakeSystemAuthentication>();
  std::shared_ptr<MemoryPreferences> preferences = std::make_shared<MemoryPreferences>();
  std::shared_ptr<AppUnlockGateViewModel> gate;
  std::vector<std::string> outcomes;
};

TEST(AppUnlockGateStatus, TextsSymbolsAndTintsFollowTheState) {
  struct Case {
    UnlockState state;
    bool system;
    std::optional<std::string> diagnostics;
    const char* title;
    const char* detail;
    const char* symbol;
    StateTint tint;
    int event;
  };
  const std::optional<std::string> none;
  const std::optional<std::string> noProfile = "No enrolled face profile was found.";
  const Case cases[] = {
      {S::lookingForFace, false, none, "Darodo Terminal", "Look toward the camera", "face.dashed", StateTint::accent, 0},
      {S::faceFound, false, none, "Darodo Terminal", "Identity located · hold still", "faceid", StateTint::accent, 1},
      {S::blinkOnce, false, none, "Darodo Terminal", "Now close both eyes", "eye.fill", StateTint::warning, 2},
      {S::checking, false, none, "Darodo Terminal", "Matching securely on this computer", "faceid", StateTint::accent, 3},
      {S::unlocked, false, none, "App unlocked", "Face and liveness verified", "checkmark", StateTint::success, 4},
      {S::notRecognized, false, none, "Face not recognized", "Try again or use system authentication",
       "exclamationmark", StateTint::danger, 5},
      {S::notRecognized, false, noProfile, "Face not recognized", "No enrolled face profile was found.",
       "exclamationmark", StateTint::danger, 5},
      // While the system prompt shows, its text and symbol win; the title and tint still follow the session.
      {S::lookingForFace, true, none, "Darodo Terminal", "Complete the system authentication prompt", "touchid",
       StateTint::accent, 6},
      {S::notRecognized, true, noProfile, "Face not recognized", "Complete the system authentication prompt", "touchid",
       StateTint::danger, 6},
      {S::blinkOnce, true, none, "Darodo Terminal", "Complete the system authentication prompt", "touchid",
       StateTint::warning, 6},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << toString(c.state) << (c.system ? " with the system prompt" : ""));
    // status is a pure function of the app name, the state, whether the prompt shows, the blink
    // instruction and the diagnostics. The blink instruction passed here is the detail the
    // blinkOnce row expects.
    const auto status = AppUnlockGateViewModel::status("Terminal", c.state, c.system, "Now close both eyes", c.diagnostics);
    EXPECT_EQ(status.title, c.title);
    EXPECT_EQ(status.detail, c.detail);
    EXPECT_EQ(status.symbol, c.symbol);
    EXPECT_EQ(status.tint, c.tint);
    EXPECT_EQ(status.event, c.event);
    // The notch and the system button are active only when the state is not unlocked and no prompt
    // is showing.
    const bool active = c.state != S::unlocked && !c.system;
    EXPECT_EQ(status.isNotchActive, active);
    EXPECT_EQ(status.canAuthenticateWithSystem, active);
  }
}

TEST_F(AppUnlockGate, AppearingStartsTheFaceCheckAndTheStatusFollowsIt) {
  EXPECT_EQ(camera->startCount, 0);
  // Appearing starts the camera once, with an analyzer interval of 100 ms.
  gate->didAppear();
  EXPECT_EQ(camera->startCount, 1);
  EXPECT_EQ(analyzerIntervals, std::vector<Duration>{std::chrono::milliseconds(100)});
  EXPECT_EQ(status().detail, "Look toward the camera");
  frame(usable());
  // A usable frame starts a comparison, so the checking detail shows before the distances are
  // answered.
  EXPECT_EQ(status().detail, "Matching securely on this computer");
  printing->answerDistances(matching);
  EXPECT_EQ(status().detail, "Identity located · hold still");
  for (int index = 0; index < 2; ++index) {
    frame(usable(0.3));
    printing->answerDistances(matching);
  }
  // After three matches the session first asks for open eyes, and only after one more frame asks
  // for the blink.
  EXPECT_EQ(status().symbol, "eye.fill");
  EXPECT_EQ(status().detail, "Keep both eyes open");
  frame(usable(0.3));
  EXPECT_EQ(status().detail, "Now close both eyes") << "the blink instruction as the session changes it";
}

TEST_F(AppUnlockGate, AVerifiedFaceReportsAuthenticatedOnceAndNothingAfter) {
  gate->didAppear();
  verifyFace();
  EXPECT_EQ(outcomes, std::vector<std::string>{"authenticated"});
  EXPECT_EQ(status().title, "App unlocked");
  EXPECT_FALSE(status().canAuthenticateWithSystem);
  // Unlocking removes the camera frame handler.
  EXPECT_FALSE(camera->hasFrameHandler());

  gate->leaveApp();
  // After the outcome, leaving, pressing the system button and disappearing add nothing.
  gate->authenticateWithSystem();
  mainQueue->runUntilIdle();
  gate->didDisappear();
  EXPECT_EQ(outcomes, std::vector<std::string>{"authenticated"});
  EXPECT_TRUE(authentication->requests.empty()) << "no prompt after the outcome";
}

TEST_F(AppUnlockGate, LeavingReportsLeaveOnceStopsTheCheckAndEndsThePrompt) {
  gate->didAppear();
  auto request = openPrompt();
  ASSERT_TRUE(request);
  gate->leaveApp();
  // The second leave changes nothing, and the open prompt is invalidated exactly once.
  gate->leaveApp();
  EXPECT_EQ(outcomes, std::vector<std::string>{"leave"});
  EXPECT_EQ(authentication->invalidations, 1) << "the prompt is dismissed";
  EXPECT_FALSE(camera->hasFrameHandler());
  // A late answer of the prompt, even a success, changes nothing.
  request->reply(true);
  EXPECT_EQ(outcomes, std::vector<std::string>{"leave"});
  EXPECT_FALSE(gate->systemAuthenticationError().get());
}

TEST_F(AppUnlockGate, DisappearingEndsEverythingWithoutAnOutcome) {
  gate->didAppear();
  auto request = openPrompt();
  // Disappearing invalidates the prompt and reports no outcome. The later reply and leave also
  // report nothing.
  gate->didDisappear();
  EXPECT_EQ(authentication->invalidations, 1);
  request->reply(true);
  gate->leaveApp();
  EXPECT_TRUE(outcomes.empty());
  EXPECT_TRUE(gate->didComplete());
}

TEST_F(AppUnlockGate, TheSystemPromptAsksForTheDeviceOwnerInThePanelsOwnField) {
  gate->didAppear();
  const int startsBefore = camera->startCount;
  // The press stops the camera and switches the status at once, but the prompt itself is posted to
  // the main queue.
  gate->authenticateWithSystem();
  // The camera is released while the prompt shows, before the prompt is asked.
  EXPECT_FALSE(camera->hasFrameHandler());
  EXPECT_GE(camera->stopCount, 1);
  EXPECT_TRUE(gate->isUsingSystemAuthentication().get());
  EXPECT_TRUE(authentication->requests.empty()) << "asked on a later turn of the main queue";
  EXPECT_EQ(status().detail, "Complete the system authentication prompt");
  EXPECT_EQ(status().symbol, "touchid");
  EXPECT_EQ(status().event, 6);
  EXPECT_FALSE(status().isNotchActive);
  EXPECT_FALSE(status().canAuthenticateWithSystem);

  mainQueue->runUntilIdle();
  ASSERT_EQ(authentication->requests.size(), 1u);
  const auto& request = *authentication->requests.front();
  EXPECT_EQ(request.policy, AuthenticationPolicy::deviceOwnerAuthentication);
  EXPECT_EQ(request.reason, "Open Terminal");
  EXPECT_EQ(request.cancelTitle, "Return to locked app");
  // The prompt is shown through the gate's own password field, not a separate window.
  EXPECT_EQ(request.prompter, gate->passwordPrompt());
  EXPECT_EQ(camera->startCount, startsBefore);

  gate->authenticateWithSystem();
  mainQueue->runUntilIdle();
  // A second press while a prompt is showing asks nothing.
  EXPECT_EQ(authentication->requests.size(), 1u) << "one prompt at a time";
}

TEST_F(AppUnlockGate, ThePromptsAnswerDecides) {
  struct Case {
    const char* name;
    AuthenticationResult answer;
    bool authenticated;
    std::optional<std::string> error;
  };
  const auto failure = [](AuthenticationErrc code) -> AuthenticationResult {
    return std::unexpected(AuthenticationError::from(code));
  };
  const Case cases[] = {
      {"success", true, true, std::nullopt},
      {"user cancel", failure(AuthenticationErrc::userCancel), false, std::nullopt},
      {"system cancel", failure(AuthenticationErrc::systemCancel), false, std::nullopt},
      {"program cancel", failure(AuthenticationErrc::appCancel), false, std::nullopt},
      {"wrong password", failure(AuthenticationErrc::authenticationFailed), false, "Authentication failed."},
      {"service failure",
       std::unexpected(AuthenticationError{{3, serviceCategory}, "The authentication service is not installed."}),
       false, "The authentication service is not installed."},
      {"refusal without an error", false, false, "Authentication failed."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    outcomes.clear();
    makeGate();
    gate->didAppear();
    // This comparison is still unanswered when the prompt opens, so a failed prompt must restart
    // the session from this state.
    frame(usable());  // a comparison in flight when the prompt opens
    auto request = openPrompt();
    ASSERT_TRUE(request);
    const int startsBefore = camera->startCount;
    request->answer(c.answer);

    EXPECT_FALSE(gate->isUsingSystemAuthentication().get());
    // Cancellations show no error. A wrong password and a refusal without error both show
    // "Authentication failed.", and a service failure shows its own description.
    EXPECT_EQ(gate->systemAuthenticationError().get(), c.error);
    if (c.authenticated) {
      EXPECT_EQ(outcomes, std::vector<std::string>{"authenticated"});
      EXPECT_EQ(camera->startCount, startsBefore);
    } else {
      EXPECT_TRUE(outcomes.empty());
      // Every failure starts the camera once more and resets the session to lookingForFace.
      EXPECT_EQ(camera->startCount, startsBefore + 1) << "face verification starts over";
      EXPECT_EQ(gate->session()->state().get(), S::lookingForFace);
      EXPECT_EQ(status().detail, "Look toward the camera");
      EXPECT_TRUE(status().canAuthenticateWithSystem);
    }
    // The unanswered distance requests left by this case are dropped, so the next case starts
    // clean.
    printing->distanceRequests.clear();
  }
}

TEST_F(AppUnlockGate, AnErrorStaysUntilTheNextAttemptStarts) {
  gate->didAppear();
  openPrompt()->answer(std::unexpected(AuthenticationError::from(AuthenticationErrc::authenticationFailed)));
  ASSERT_TRUE(gate->systemAuthenticationError().get());
  frame(usable());
  EXPECT_TRUE(gate->systemAuthenticationError().get()) << "face verification does not clear it";
  gate->authenticateWithSystem();
  // A new attempt clears the error synchronously.
  EXPECT_FALSE(gate->systemAuthenticationError().get());
}

TEST_F(AppUnlockGate, TheFieldsCancelIsTheUsersCancelAndShowsNoError) {
  gate->didAppear();
  auto request = openPrompt();
  ASSERT_TRUE(request);
  // The authentication stack asks its question in the panel's field.
  std::vector<std::optional<std::string>> answers;
  // Stands in for the authentication stack asking its question through the gate's field, and
  // records each answer.
  gate->passwordPrompt()->ask({"Open Terminal", "Password: ", "Return to locked app", false},
                              [&](std::optional<SecretText> answer) {
                                answers.push_back(answer ? std::optional<std::string>(answer->view()) : std::nullopt);
                              });
  ASSERT_TRUE(gate->passwordPrompt()->isAwaitingAnswer().get());

  // With a question waiting, cancel answers it with nothing and leaves the context open, so
  // invalidations stay at 0. The stack then reports the user's cancel.
  gate->cancelSystemAuthentication();
  EXPECT_EQ(answers, std::vector<std::optional<std::string>>{std::nullopt}) << "the question is answered with nothing";
  EXPECT_EQ(authentication->invalidations, 0);
  // What the stack makes of it: the user's cancel.
  request->answer(std::unexpected(AuthenticationError::from(AuthenticationErrc::userCancel)));
  EXPECT_FALSE(gate->systemAuthenticationError().get());
  EXPECT_EQ(gate->session()->state().get(), S::lookingForFace);
  EXPECT_TRUE(camera->hasFrameHandler());
}

TEST_F(AppUnlockGate, CancelWithoutAQuestionEndsThePromptFromTheProgram) {
  gate->didAppear();
  auto request = openPrompt();
  // Only a message so far (a fingerprint reader waiting for a finger).
  gate->passwordPrompt()->showMessage("Place your finger on the reader", false);
  // With only a message shown there is no question to answer, so the gate invalidates the context
  // itself and ends the prompt at once.
  gate->cancelSystemAuthentication();
  EXPECT_EQ(authentication->invalidations, 1);
  EXPECT_TRUE(request->answered);
  EXPECT_FALSE(gate->isUsingSystemAuthentication().get());
  EXPECT_FALSE(gate->systemAuthenticationError().get());
  EXPECT_TRUE(camera->hasFrameHandler()) << "face verification starts over";
}

TEST_F(AppUnlockGate, AnswersOfAnEndedPromptAreIgnored) {
  gate->didAppear();
  auto first = openPrompt();
  first->answer(std::unexpected(AuthenticationError::from(AuthenticationErrc::userCancel)));
  auto second = openPrompt();
  ASSERT_NE(first, second);
  // The first prompt has ended and a newer one is current, so its stray reply is ignored.
  first->reply(true);  // a stray second answer of the first prompt
  EXPECT_TRUE(outcomes.empty());
  EXPECT_TRUE(gate->isUsingSystemAuthentication().get());
  second->answer(true);
  EXPECT_EQ(outcomes, std::vector<std::string>{"authenticated"});
}

TEST_F(AppUnlockGate, LeavingBeforeThePromptIsAskedAsksNothing) {
  gate->didAppear();
  gate->authenticateWithSystem();
  // Leaving before the queue runs means the posted prompt is never asked.
  gate->leaveApp();
  mainQueue->runUntilIdle();
  EXPECT_TRUE(authentication->requests.empty());
  EXPECT_EQ(outcomes, std::vector<std::string>{"leave"});
}

TEST_F(AppUnlockGate, WithoutAProfileTheFaceFailsAndThePromptStillWorks) {
  // Removing the stored item leaves no profile. The session fails before the camera starts, and
  // the diagnostics text becomes the detail.
  keychain->dataProtection.item.reset();
  gate->didAppear();
  EXPECT_EQ(status().title, "Face not recognized");
  EXPECT_EQ(status().detail, "No enrolled face profile was found.");
  EXPECT_EQ(camera->startCount, 0);
  openPrompt()->answer(true);
  EXPECT_EQ(outcomes, std::vector<std::string>{"authenticated"});
}

TEST_F(AppUnlockGate, TheMatchThresholdComesFromThePreferences) {
  // The threshold is read when the gate is created, so a new gate is made after setting it.
  preferences->setValue("matchDistanceThreshold", 8);
  makeGate();
  EXPECT_EQ(gate->session()->policy().threshold, 8.0f);
  gate->didAppear();
  frame(usable());
  // Every distance here is above the threshold of 8, and the face is not recognized.
  printing->answerDistances(std::vector<float>{9, 9, 9, 20, 20});
  EXPECT_EQ(status().title, "Face not recognized");
}

TEST_F(AppUnlockGate, WithoutSystemAuthenticationThePromptFailsVisibly) {
  // With a null authentication service, a press fails at once with a visible error, no prompt
  // state and the camera still running.
  AppUnlockGateServices services{camera, store, printing, analyzerFactory(), nullptr, preferences, mainQueue, clock};
  gate = AppUnlockGateViewModel::create("Terminal", services, [] {}, [] {});
  gate->didAppear();
  gate->authenticateWithSystem();
  EXPECT_FALSE(gate->isUsingSystemAuthentication().get());
  EXPECT_EQ(gate->systemAuthenticationError().get(), "The password prompt could not be created.");
  EXPECT_TRUE(camera->hasFrameHandler());
}

}  // namespace
}  // namespace nivora::testing
