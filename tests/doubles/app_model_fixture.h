/*
 * Builds an AppModel whose desktop services are all test doubles owned as fields, so tests can
 * arrange and inspect them directly. The doubles share one manual main queue and one fake clock,
 * so queued and timed work runs only when the test drives the queue. A test calls arrange (SetUp
 * does this in AppModelFixture), then makeModel, and keeps the result in `model`, which
 * protectedSet reads. Password prompts are not shown: each prompt records its reason and keeps its
 * reply until answer delivers it.
 */
#pragma once

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "app/app_model.h"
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

// An application model over test doubles of every desktop service: a password prompt the test
// answers, settings in memory with "org.example.P" protected and protection on, the program
// running as "viv.ududuverozed.prototype".
class AppModelHarness {
 public:
  std::shared_ptr<AppModel> makeModel() {
    // The feature print service gets a fresh fake engine and its own serial queue, and is shared
    // by the store and the services.
    auto archiver = std::make_shared<FeaturePrintService>(std::make_shared<FakeFaceEngine>(),
                                                          std::make_shared<ManualSerialQueue>(), queue);
    // The store reads and writes the profile through the keychain double.
    store = std::make_shared<FaceProfileStore>("rod.edividavudaz.avidivu", "primary-face-profile", archiver, keychain);
    // The prompt handler records the reason and keeps the reply for answer; the error handler
    // calls its dismissal callback at once.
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
    // The camera service uses the capture double and the main queue, plus two separate serial
    // queues of its own.
    services.camera = CameraService::create(captureDeviceDouble, queue,
                                            std::make_shared<ManualSerialQueue>(), std::make_shared<ManualSerialQueue>());
    services.featurePrintService = archiver;
    services.preferences = preferences;
    services.applicationDirectory = directoryDouble;
    services.loginItemService = loginItemDouble;
    services.protection = ProtectionEnvironment{workspace, program, screens, windows, queue, clock};
    return AppModel::create(store, std::move(services));
  }
  // The user answers the password prompt.
  void answer(AuthenticationResult result) {
    // Runs queued work first, because a prompt may only be requested once the main queue has run.
    queue->runUntilIdle();
    ASSERT_TRUE(pendingReply) << "no prompt is showing";
    // The reply is taken out before it is called, so answering twice fails the assertion instead
    // of calling a used reply.
    std::exchange(pendingReply, nullptr)(std::move(result));
  }
  // Needs `model` to be set; makeModel only returns the model it creates.
  std::set<std::string> protectedSet() const { return model->protectionSettings()->protectedBundleIdentifiers(); }

  // The program is running and "org.example.P" is protected, with protection on.
  void arrange() {
    workspace->launch("viv.ududuverozed.prototype", 1);
    // Turns protection on and protects exactly one bundle identifier.
    preferences->setValue(AppProtectionSettings::enabledKey, true);
    preferences->setValue(AppProtectionSettings::protectedBundleIdentifiersKey,
                          PreferenceValue::stringArray({"org.example.P"}));
  }

  std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
  // The queue follows the fake clock, so delayed work runs only after the test advances it.
  std::shared_ptr<ManualMainQueue> queue = std::make_shared<ManualMainQueue>(clock);
  std::shared_ptr<FakeWorkspace> workspace = std::make_shared<FakeWorkspace>();
  std::shared_ptr<FakeProgram> program = std::make_shared<FakeProgram>("viv.ududuverozed.prototype");
  std::shared_ptr<FakeScreens> screens = std::make_shared<FakeScreens>();
  std::shared_ptr<FakeGateWindows> windows = std::make_shared<FakeGateWindows>();
  std::shared_ptr<FakeKeychain> keychain = std::make_shared<FakeKeychain>();
  std::shared_ptr<MemoryPreferences> preferences = std::make_shared<MemoryPreferences>();
  std::shared_ptr<FakeCaptureDevice> captureDeviceDouble = std::make_shared<FakeCaptureDevice>();
  std::shared_ptr<FakeDirectory> directoryDouble = std::make_shared<FakeDirectory>();
  std::shared_ptr<FakeLoginItemService> loginItemDouble = std::make_shared<FakeLoginItemService>();
  std::shared_ptr<FaceProfileStore> store;
  std::shared_ptr<ProtectionActionAuthorization> authorization;
  std::vector<std::string> prompts;
  AuthenticationReply pendingReply;
  std::shared_ptr<AppModel> model;
};

// The harness as a test fixture.
class AppModelFixture : public ::testing::Test, public AppModelHarness {
 protected:
  // Only arranges preferences and the running program; each test still builds its model.
  void SetUp() override { arrange(); }
};

}  // namespace nivora::testing
