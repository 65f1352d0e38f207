#include "app/app_model.h"

#include <gtest/gtest.h>

#include "tests/doubles/fake_application_directory.h"
#include "tests/doubles/fake_capture_device.h"
#include "tests/doubles/fake_face_engine.h"
#include "tests/doubles/fake_gate_windows.h"
#include "tests/doubles/fake_keychain.h"
#include "tests/doubles/fake_login_item_service.h"
#include "tests/doubles/fake_workspace.h"
#include "tests/doubles/manual_main_queue.h"
#include "tests/doubles/manual_serial_queue.h"
#include "tests/doubles/memory_preferences.h"

namespace nivora::testing {
namespace {

class AppModelTest : public ::testing::Test {
 protected:
  std::shared_ptr<AppModel> makeModel() {
    auto archiver = std::make_shared<FeaturePrintService>(std::make_shared<FakeFaceEngine>(),
                                                          std::make_shared<ManualSerialQueue>(), queue);
    store = std::make_shared<FaceProfileStore>("rod.edividavudaz.avidivu", "primary-face-profile", archiver, keychain);
    authorization = ProtectionActionAuthorization::create(
        queue,
        [this](const std::string& reason, AuthenticationReply reply) {
          prompts.push_back(reason);
          pendingReply = std::move(reply);
        },
        [](const AuthenticationError&, std::function<void()> dismissed) { dismissed(); });
    AppModelServices services;
    services.actionAuthorization = authorization;
    services.mainWindowPresenter = MainWindowPresenter::create(
        {queue, [] { return true; }, [] {}, [this](auto handler) { return program->onDidBecomeActive(handler); }});
    services.camera = CameraService::create(std::make_shared<FakeCaptureDevice>(), queue,
                                            std::make_shared<ManualSerialQueue>(), std::make_shared<ManualSerialQueue>());
    services.featurePrintService = archiver;
    services.preferences = preferences;
    services.applicationDirectory = std::make_shared<FakeDirectory>();
    services.loginItemService = std::make_shared<FakeLoginItemService>();
    services.protection = ProtectionEnvironment{workspace, program, screens, windows, queue, clock};
    return AppModel::create(store, std::move(services));
  }
  // The user answers the password prompt.
  void answer(AuthenticationResult result) {
    queue->runUntilIdle();
    ASSERT_TRUE(pendingReply) << "no prompt is showing";
    std::exchange(pendingReply, nullptr)(std::move(result));
  }
  std::set<std::string> protectedSet() const { return model->protectionSettings()->protectedBundleIdentifiers(); }

  void SetUp() override {
    workspace->launch("viv.ududuverozed.prototype", 1);
    preferences->setValue(AppProtectionSettings::enabledKey, true);
    preferences->setValue(AppProtectionSettings::protectedBundleIdentifiersKey,
                          PreferenceValue::stringArray({"org.example.P"}));
  }

  std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
  std::shared_ptr<ManualMainQueue> queue = std::make_shared<ManualMainQueue>(clock);
  std::shared_ptr<FakeWorkspace> workspace = std::make_shared<FakeWorkspace>();
  std::shared_ptr<FakeProgram> program = std::make_shared<FakeProgram>("viv.ududuverozed.prototype");
  std::shared_ptr<FakeScreens> screens = std::make_shared<FakeScreens>();
  std::shared_ptr<FakeGateWindows> windows = std::make_shared<FakeGateWindows>();
  std::shared_ptr<FakeKeychain> keychain = std::make_shared<FakeKeychain>();
  std::shared_ptr<MemoryPreferences> preferences = std::make_shared<MemoryPreferences>();
  std::shared_ptr<FaceProfileStore> store;
  std::shared_ptr<ProtectionActionAuthorization> authorization;
  std::vector<std::string> prompts;
  AuthenticationReply pendingReply;
  std::shared_ptr<AppModel> model;
};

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
    keychain = std::make_shared<FakeKeychain>();
    windows = std::make_shared<FakeGateWindows>();
    model = makeModel();  // makes the store the arrangement uses
    testCase.arrange();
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
  EXPECT_TRUE(prompts.empty());
  EXPECT_EQ(protectedSet(), (std::set<std::string>{"org.example.P", "org.example.Q"}));

  model->setAppProtected(false, "org.example.Q");
  answer(true);
  model->setProtectionEnabled(false);
  answer(true);
  EXPECT_EQ(prompts, (std::vector<std::string>{"remove protection for this app", "pause app protection"}));
  EXPECT_EQ(protectedSet(), std::set<std::string>{"org.example.P"});
  EXPECT_FALSE(model->protectionSettings()->isEnabled());

  model->setProtectionEnabled(true);
  EXPECT_EQ(prompts.size(), 2u);
  EXPECT_TRUE(model->protectionSettings()->isEnabled());
}

TEST_F(AppModelTest, ARefusedOrCancelledPromptChangesNothing) {
  model = makeModel();
  for (auto result : {AuthenticationResult(false),
                      AuthenticationResult(std::unexpected(AuthenticationError::from(AuthenticationErrc::userCancel))),
                      AuthenticationResult(std::unexpected(AuthenticationError::from(AuthenticationErrc::authenticationFailed)))}) {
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
  EXPECT_TRUE(model->protectionController()->isGateShown());
  answer(true);
  EXPECT_FALSE(model->protectionController()->isGateShown());
}

TEST_F(AppModelTest, OneControllerAndViewsHearEverySettingChange) {
  model = makeModel();
  const auto controller = model->protectionController();
  model->startProtectionMonitoring();
  EXPECT_EQ(model->protectionController(), controller);

  int changes = 0;
  auto subscription = model->subscribe([&] { ++changes; });
  model->protectionSettings()->setRelockTiming(AppRelockTiming::whenAppQuits);
  model->isSafeLockPresented().set(true);
  model->errorMessage().set(std::nullopt);
  EXPECT_EQ(changes, 3);
}

TEST_F(AppModelTest, RefreshProfileFollowsTheStore) {
  model = makeModel();
  EXPECT_FALSE(model->hasProfile().get());
  ASSERT_TRUE(store->save(std::vector<FeaturePrint>(5, FeaturePrint({1, 2, 3}))));
  model->refreshProfile();
  EXPECT_TRUE(model->hasProfile().get());
  keychain->dataProtection.forced = {{"copy", keychain_status::internalComponent}};
  model->refreshProfile();
  EXPECT_TRUE(model->hasProfile().get()) << "unchanged when the store cannot be read";
  EXPECT_EQ(model->errorMessage().get(), "The local face profile could not be read.");
}

}  // namespace
}  // namespace nivora::testing
