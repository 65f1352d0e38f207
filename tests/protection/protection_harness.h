#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "protection/application_protection_controller.h"
#include "tests/doubles/fake_clock.h"
#include "tests/doubles/fake_gate_windows.h"
#include "tests/doubles/fake_workspace.h"
#include "tests/doubles/manual_main_queue.h"
#include "tests/doubles/memory_preferences.h"

namespace nivora::testing {

inline constexpr const char* ownBundleIdentifier = "viv.ududuverozed.prototype";

// A protection controller on a fake desktop: two screens side by side, the program itself, two
// protected applications (P, R), an unprotected one (Q), a file manager and an accessory (a tray).
class ProtectionHarness : public ::testing::Test {
 protected:
  void SetUp() override { build(); }

  // A fresh desktop and controller; tests with a table of cases rebuild for each case.
  void build() {
    clock = std::make_shared<FakeClock>();
    queue = std::make_shared<ManualMainQueue>(clock);
    workspace = std::make_shared<FakeWorkspace>();
    program = std::make_shared<FakeProgram>(ownBundleIdentifier);
    screens = std::make_shared<FakeScreens>();
    windows = std::make_shared<FakeGateWindows>();
    camera = std::make_shared<FakeCamera>();
    preferences = std::make_shared<MemoryPreferences>();

    screens->all = {Screen{"left", {0, 0, 1920, 1080}}, Screen{"right", {1920, 0, 2560, 1440}}};
    screens->main = screens->all.front();
    screens->pointer = {100, 100};
    workspace->fileManager = "org.gnome.Nautilus";

    own = workspace->launch(ownBundleIdentifier, 10);
    p = workspace->launch("org.example.P", 100);
    p->name = "Private Notes";
    p->iconValue = ApplicationIcon{"notes"};
    q = workspace->launch("org.example.Q", 200);
    r = workspace->launch("org.example.R", 300);
    fileManager = workspace->launch("org.gnome.Nautilus", 400);
    tray = workspace->launch("org.example.Tray", 500, ActivationPolicy::accessory);

    settings = std::make_shared<AppProtectionSettings>(preferences);
    settings->setEnabled(true);
    settings->setProtected(true, "org.example.P");
    settings->setProtected(true, "org.example.R");

    controller = ApplicationProtectionController::create(
        settings, camera, ProtectionEnvironment{workspace, program, screens, windows, queue, clock});
    controller->start();
  }

  void activate(const FakeApp& application) { workspace->activate(application); }
  // The user activates the program's own window (its main window, its tray menu).
  void activateOwn() { workspace->activate(own); }
  void verifyAtGate() const { windows->last()->content.onAuthenticated(); }
  void setTiming(AppRelockTiming timing) {
    settings->setRelockTiming(timing);
    controller->configurationDidChange();
  }
  bool isAuthorized(const FakeApp& application) const {
    return controller->authorizations().isAuthorized(
        {*application->bundleIdentifier(), application->processIdentifier()}, clock->now());
  }
  bool isGating(const FakeApp& application) const {
    return controller->isGateShown() && controller->gatedProcessIdentifier() == application->processIdentifier();
  }
  // Passes P's gate while P stays the active, visible application.
  void releaseP() {
    activate(p);
    ASSERT_TRUE(isGating(p));
    verifyAtGate();
    ASSERT_FALSE(controller->isGateShown());
    ASSERT_TRUE(isAuthorized(p));
  }
  std::vector<std::string> takeRequests() { return std::exchange(*workspace->requests, {}); }

  std::shared_ptr<FakeClock> clock;
  std::shared_ptr<ManualMainQueue> queue;
  std::shared_ptr<FakeWorkspace> workspace;
  std::shared_ptr<FakeProgram> program;
  std::shared_ptr<FakeScreens> screens;
  std::shared_ptr<FakeGateWindows> windows;
  std::shared_ptr<FakeCamera> camera;
  std::shared_ptr<MemoryPreferences> preferences;
  std::shared_ptr<AppProtectionSettings> settings;
  std::shared_ptr<ApplicationProtectionController> controller;

  FakeApp own, p, q, r, fileManager, tray;
};

}  // namespace nivora::testing
