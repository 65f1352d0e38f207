/*
 * Tests the application model with the fixture's fake keychain, windows and workspace, and with
 * prompts recorded and answered through answer(). The tests check that protection runs from
 * construction, and that weakening a setting needs an accepted password prompt while strengthening
 * does not. They also check that an open prompt drops new requests, and that the profile flag
 * follows the store.
 */
#include "app/app_model.h"

#include <gtest/gtest.h>

#include "tests/doubles/app_model_fixture.h"

namespace nivora::testing {
namespace {

using AppModelTest = AppModelFixture;

TEST_F(AppModelTest, ProtectionRunsFromConstructionWithOrWithoutAProfile) {
  struct Case {
    std::string name;
    std::function<void()> arrange;
    bool hasProfile;
    std::optional<std::string> error;
  };
  const Case cases[] = {
      {"no profile", [] {}, false, std::nullopt},
      {"a profile", [&] { ASSERT_TRUE(store->save(std::vector<FeaturePrint>(5, FeaturePrint({1, 2, 3})))); }, true,
       std::nullopt},
      {"an unreadable profile", [&] { keychain->dataProtection.forced = {{"copy", keychain_status::interactionNotAllowed}}; },
       false, "The local face profile could not be read."},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    // New fakes for each case keep one case's saved profile or forced status from carrying into
    // the next.
    keychain = std::make_shared<FakeKeychain>();
    windows = std::make_shared<FakeGateWindows>();
    model = makeModel();  // makes the store the arrangement uses
    testCase.arrange();
    // This model is built after the arrangement, so at construction it reads the saved profile or
    // meets the forced read failure.
    model = makeModel();
    EXPECT_EQ(model->hasProfile().get(), testCase.hasProfile);
    EXPECT_EQ(model->errorMessage().get(), testCase.error);
    ASSERT_TRUE(model->protectionController());
    EXPECT_TRUE(model->protectionController()->isMonitoring());
    workspace->activate(workspace->launch("org.example.P", 100 + static_cast<int>(windows->panels.size())));
    EXPECT_TRUE(model->protectionController()->isGateShown()) << "gated whether or not a profile exists";
    model.reset();
  }
}

TEST_F(AppModelTest, WeakeningNeedsThePasswordStrengtheningNever) {
  model = makeModel();
  model->setProtectionEnabled(true);  // already on: nothing
  model->setAppProtected(true, "org.example.Q");
  // Protecting another app strengthens protection, so no prompt is recorded.
  EXPECT_TRUE(prompts.empty());
  EXPECT_EQ(protectedSet(), (std::set<std::string>{"org.example.P", "org.example.Q"}));

  model->setAppProtected(false, "org.example.Q");
  // answer(true) accepts the pending prompt; the change is checked only after that.
  answer(true);
  model->setProtectionEnabled(false);
  answer(true);
  EXPECT_EQ(prompts, (std::vector<std::string>{"remove protection for this app", "pause app protection"}));
  EXPECT_EQ(protectedSet(), std::set<std::string>{"org.example.P"});
  EXPECT_FALSE(model->protectionSettings()->isEnabled());

  model->setProtectionEnabled(true);
  // Turning protection back on adds no prompt; the count stays at the two from before.
  EXPECT_EQ(prompts.size(), 2u);
  EXPECT_TRUE(model->protectionSettings()->isEnabled());
}

TEST_F(AppModelTest, ARefusedOrCancelledPromptChangesNothing) {
  model = makeModel();
  for (auto result : {AuthenticationResult(false),
                      AuthenticationResult(std::unexpected(AuthenticationError::from(AuthenticationErrc::userCancel))),
                      AuthenticationResult(std::unexpected(AuthenticationError::from(AuthenticationErrc::authenticationFailed)))}) {
    // Each refusal form, a false result, a cancel and a failed authentication, must leave both
    // settings as they were.
    model->setProtectionEnabled(false);
    answer(result);
    model->setAppProtected(false, "org.example.P");
    answer(result);
  }
  EXPECT_TRUE(model->protectionSettings()->isEnabled());
  EXPECT_EQ(protectedSet(), std::set<std::string>{"org.example.P"});
}

TEST_F(AppModelTest, RequestsWhileAPromptIsOpenAreIgnoredNotQueued) {
  model = makeModel();
  model->setProtectionEnabled(false);
  model->setAppProtected(false, "org.example.P");
  model->setAppProtected(true, "org.example.R");
  model->setProtectionEnabled(true);
  // Only the first request opened a prompt; the three after it were dropped rather than queued,
  // even once the queue drains.
  queue->runUntilIdle();
  EXPECT_EQ(prompts, std::vector<std::string>{"pause app protection"});
  EXPECT_EQ(protectedSet(), std::set<std::string>{"org.example.P"});
  answer(false);
  EXPECT_TRUE(model->protectionSettings()->isEnabled());
}

TEST_F(AppModelTest, UnprotectingAGatedApplicationGivesItBackOnceAuthorized) {
  model = makeModel();
  auto p = workspace->launch("org.example.P", 100);
  workspace->activate(p);
  ASSERT_TRUE(model->protectionController()->isGateShown());
  model->setAppProtected(false, "org.example.P");
  // The gate stays up until the prompt is accepted.
  EXPECT_TRUE(model->protectionController()->isGateShown());
  answer(true);
  EXPECT_FALSE(model->protectionController()->isGateShown());
}

TEST_F(AppModelTest, OneControllerAndViewsHearEverySettingChange) {
  model = makeModel();
  const auto controller = model->protectionController();
  // Starting monitoring again must keep the same controller.
  model->startProtectionMonitoring();
  EXPECT_EQ(model->protectionController(), controller);

  int changes = 0;
  auto subscription = model->subscribe([&] { ++changes; });
  model->protectionSettings()->setRelockTiming(AppRelockTiming::whenAppQuits);
  model->isSafeLockPresented().set(true);
  model->errorMessage().set(std::nullopt);
  // Each of the three assignments notifies once, even when the assigned value equals the current
  // one.
  EXPECT_EQ(changes, 3);
}

TEST_F(AppModelTest, RefreshProfileFollowsTheStore) {
  model = makeModel();
  EXPECT_FALSE(model->hasProfile().get());
  ASSERT_TRUE(store->save(std::vector<FeaturePrint>(5, FeaturePrint({1, 2, 3}))));
  model->refreshProfile();
  EXPECT_TRUE(model->hasProfile().get());
  // A forced failure on copy makes the load fail, so the refresh keeps the last known answer and
  // sets the error message.
  keychain->dataProtection.forced = {{"copy", keychain_status::internalComponent}};
  model->refreshProfile();
  EXPECT_TRUE(model->hasProfile().get()) << "unchanged when the store cannot be read";
  EXPECT_EQ(model->errorMessage().get(), "The local face profile could not be read.");
}

}  // namespace
}  // namespace nivora::testing
