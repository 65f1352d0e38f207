/*
 * Tests the authorization that puts a password prompt in front of pausing, unprotecting or
 * quitting. A request marks itself busy at once, posts the prompt to the manual main queue, and
 * reports a bool to its caller when the injected authenticator replies. Failures that are not
 * cancellations first go to an injected alert, and the caller hears the answer only after that
 * alert is dismissed. The fixture keeps the pending reply and the dismiss callback, so a test
 * answers at a moment it chooses, and it records whether the authorization was busy during the
 * alert and at completion. requirePassword builds the authenticator on a system authentication
 * service.
 */
#include "app/protection_action_authorization.h"

#include <gtest/gtest.h>

#include "tests/doubles/fake_system_authentication.h"
#include "tests/doubles/manual_main_queue.h"

namespace nivora::testing {
namespace {

class ProtectionActionAuthorizationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The first lambda stands in for the prompt and keeps its reply. The second stands in for the
    // alert and keeps its dismiss callback.
    authorization = ProtectionActionAuthorization::create(
        queue,
        [this](const std::string& reason, AuthenticationReply reply) {
          reasons.push_back(reason);
          pendingReply = std::move(reply);
        },
        [this](const AuthenticationError& error, std::function<void()> dismissed) {
          alerts.push_back(error.description);
          // Tests expect true here, so the alert is shown while the request is still busy.
          busyWhileAlerting.push_back(authorization->isAuthenticating().get());
          dismissAlert = std::move(dismissed);
        });
  }
  // Starts a request and records its completion.
  void ask(const std::string& reason = ProtectionActionAuthorization::pauseReason) {
    authorization->request(reason, [this](bool result) {
      completions.push_back(result);
      // Tests expect false here, so busy is cleared before the completion runs. That is what lets
      // a completion start a new request.
      busyAtCompletion.push_back(authorization->isAuthenticating().get());
    });
  }
  // exchange empties pendingReply before calling it, so a reply that starts another prompt can
  // store a new one. Each stored reply may be answered once, because calling the emptied function
  // throws std::bad_function_call.
  void answer(AuthenticationResult result) { std::exchange(pendingReply, nullptr)(std::move(result)); }

  std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
  std::shared_ptr<ManualMainQueue> queue = std::make_shared<ManualMainQueue>(clock);
  std::shared_ptr<ProtectionActionAuthorization> authorization;
  std::vector<std::string> reasons;
  AuthenticationReply pendingReply;
  std::vector<std::string> alerts;
  std::vector<bool> busyWhileAlerting;
  std::function<void()> dismissAlert;
  std::vector<bool> completions;
  std::vector<bool> busyAtCompletion;
};

TEST_F(ProtectionActionAuthorizationTest, AsksAfterTheTriggeringEventAndAnswersWhenTheUserDid) {
  ask(ProtectionActionAuthorization::quitReason);
  // Busy is set synchronously, before the queue runs.
  EXPECT_TRUE(authorization->isAuthenticating().get());
  EXPECT_TRUE(reasons.empty()) << "the prompt waits for the triggering event to finish";
  queue->runUntilIdle();
  EXPECT_EQ(reasons, std::vector<std::string>{"quit Nivora and stop app protection"});
  EXPECT_TRUE(completions.empty());

  answer(true);
  EXPECT_EQ(completions, std::vector<bool>{true});
  EXPECT_EQ(busyAtCompletion, std::vector<bool>{false});
  EXPECT_TRUE(alerts.empty());
}

TEST_F(ProtectionActionAuthorizationTest, ASecondRequestWhileBusyIsRefusedAtOnceAndNotQueued) {
  ask();
  // The second request is refused synchronously with false while the first is still pending.
  ask(ProtectionActionAuthorization::unprotectReason);
  EXPECT_EQ(completions, std::vector<bool>{false});
  queue->runUntilIdle();
  // Only the first request posted a prompt.
  EXPECT_EQ(reasons.size(), 1u);
  answer(false);
  EXPECT_EQ(completions, (std::vector<bool>{false, false}));
  EXPECT_FALSE(authorization->isAuthenticating().get());
}

TEST_F(ProtectionActionAuthorizationTest, OutcomesOfTheAuthentication) {
  struct Case {
    std::string name;
    AuthenticationResult result;
    bool completion;
    bool alerted;
  };
  // A failure outside the authentication codes, carrying its own description.
  const std::error_code serviceFailure(7, std::generic_category());
  const Case cases[] = {
      {"password accepted", true, true, false},
      {"refused without error", false, false, false},
      {"cancelled by the user", std::unexpected(AuthenticationError::from(AuthenticationErrc::userCancel)), false,
       false},
      {"cancelled by the system", std::unexpected(AuthenticationError::from(AuthenticationErrc::systemCancel)), false,
       false},
      {"cancelled by the program", std::unexpected(AuthenticationError::from(AuthenticationErrc::appCancel)), false,
       false},
      {"wrong password", std::unexpected(AuthenticationError::from(AuthenticationErrc::authenticationFailed)), false,
       true},
      {"authentication service failed", std::unexpected(AuthenticationError{serviceFailure, "PAM is not configured."}),
       false, true},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    // A fresh authorization for each case keeps busy state from carrying over. SetUp replaces only
    // the authorization, so the recording vectors are cleared by hand.
    SetUp();
    completions.clear();
    alerts.clear();
    busyWhileAlerting.clear();
    ask();
    queue->runUntilIdle();
    answer(testCase.result);
    // Only the wrong password and the service failure alert. The three cancellations and a plain
    // false complete quietly.
    if (testCase.alerted) {
      ASSERT_EQ(alerts.size(), 1u);
      EXPECT_EQ(busyWhileAlerting, std::vector<bool>{true});
      EXPECT_TRUE(completions.empty()) << "the caller hears the answer after the alert is dismissed";
      // Dismissing the alert is what delivers the completion.
      dismissAlert();
    } else {
      EXPECT_TRUE(alerts.empty());
    }
    EXPECT_EQ(completions, std::vector<bool>{testCase.completion});
    EXPECT_FALSE(authorization->isAuthenticating().get());
  }
}

TEST_F(ProtectionActionAuthorizationTest, TheCallerMayAskAgainFromInsideTheCompletion) {
  bool second = false;
  // The completion asks again immediately, which works because busy was already cleared.
  authorization->request("first", [&](bool) {
    authorization->request("second", [&](bool result) { second = result; });
  });
  queue->runUntilIdle();
  answer(true);
  // The second prompt also waits for a queue run.
  queue->runUntilIdle();
  EXPECT_EQ(reasons, (std::vector<std::string>{"first", "second"}));
  answer(true);
  EXPECT_TRUE(second);
}

TEST(RequirePassword, UsesTheAccountPasswordWithTheReasonAndInvalidatesTheContext) {
  auto system = std::make_shared<FakeSystemAuthentication>();
  // The returned function takes a reason and a reply, and forwards both to a request on the
  // service.
  auto authenticate = ProtectionActionAuthorization::requirePassword(system);
  std::optional<AuthenticationResult> outcome;
  authenticate("pause app protection", [&](AuthenticationResult result) { outcome = std::move(result); });

  ASSERT_EQ(system->requests.size(), 1u);
  const auto& request = *system->requests.front();
  // The request uses the account password policy, passes the reason through unchanged and titles
  // its cancel button "Cancel".
  EXPECT_EQ(request.policy, AuthenticationPolicy::accountPassword);
  EXPECT_EQ(request.reason, "pause app protection");
  EXPECT_EQ(request.cancelTitle, "Cancel");
  // Nothing is reported until the service answers.
  EXPECT_FALSE(outcome);

  system->requests.front()->answer(true);
  ASSERT_TRUE(outcome);
  EXPECT_EQ(*outcome, AuthenticationResult(true));
  // The context is invalidated once after the answer.
  EXPECT_EQ(system->invalidations, 1);
}

TEST(RequirePassword, WithoutAnAuthenticationServiceThePromptCannotBeCreated) {
  // With a null service, the returned function replies at once with a promptUnavailable error.
  auto authenticate = ProtectionActionAuthorization::requirePassword(nullptr);
  std::optional<AuthenticationResult> outcome;
  authenticate("quit", [&](AuthenticationResult result) { outcome = std::move(result); });
  ASSERT_TRUE(outcome && !*outcome);
  EXPECT_EQ(outcome->error().code, AuthorizationErrc::promptUnavailable);
  EXPECT_EQ(outcome->error().description, "The password prompt could not be created.");
  EXPECT_FALSE(outcome->error().isCancellation());
}

}  // namespace
}  // namespace nivora::testing
