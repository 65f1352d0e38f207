// The whole road on a real desktop: the protection controller with the X11 workspace, the X11
// screen layout and the real gate panel (Qt Quick, with the gate screen of this build), on a
// private X server split into two monitors, with openbox and real X clients. The test acts as the
// user (a taskbar's activation requests, the pointer, keys through XTEST) and checks what the
// window manager and the X server say, not what the program believes.
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QCoreApplication>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickItem>
#include <QWindow>

#include "platform/linux/x11_screen_layout.h"
#include "platform/linux/x11_workspace.h"
#include "protection/application_protection_controller.h"
#include "tests/doubles/fake_clock.h"
#include "tests/doubles/fake_gate_windows.h"
#include "tests/doubles/fake_workspace.h"
#include "tests/doubles/memory_preferences.h"
#include "tests/harness/test_client.h"
#include "tests/harness/test_desktop.h"
#include "tests/harness/wait_for.h"
#include "tests/harness/x_client.h"
#include "tests/harness/x_event_recorder.h"
#include "tests/ui/gui_test.h"
#include "tests/ui/gui_test_main.h"
#include "tests/ui/recording_gate_windows.h"
#include "ui/protection/gate_screen_bridge.h"
#include "ui/support/qml_module.h"
#include "ui/support/qml_services.h"

namespace nivora::testing {
namespace {

using namespace std::chrono_literals;
using Kind = XEventRecorder::Kind;

constexpr const char* ownIdentifier = "viv.ududuverozed.prototype";
const XClient::Area firstMonitor{0, 0, 1920, 1080};
const XClient::Area secondMonitor{1920, 0, 1280, 1024};

// The program's main queue, except that delayed tasks wait until the test lets them run: the test
// decides when the 0.25 seconds of the deferred relock have passed.
class HeldDelaysQueue final : public MainQueue {
 public:
  void post(Task task) override { ui::guiMainQueue()->post(std::move(task)); }
  void postAfter(Duration, Task task) override { held_.push_back(std::move(task)); }
  void runHeldTasks() {
    for (auto& task : std::exchange(held_, {})) task();
  }
  std::size_t heldCount() const { return held_.size(); }

 private:
  std::vector<Task> held_;
};

class X11Protection : public ::testing::Test {
 protected:
  void SetUp() override {
    takeQtWarnings();
    ASSERT_TRUE(user.isConnected());
    ASSERT_TRUE(recorder.isConnected());
    desktop.install("org.example.Alpha", "Name=Alpha\nIcon=alpha-icon\nStartupWMClass=alpha\nExec=alpha\n");
    desktop.install("org.example.Beta", "Name=Beta\nStartupWMClass=beta\nExec=beta\n");
    desktop.install("org.example.Files", "Name=Files\nStartupWMClass=files\nExec=" NIVORA_X11_TEST_CLIENT "\n");
    desktop.install(ownIdentifier, "Name=Nivora Darodo\nExec=nivora-darodo\n");
    desktop.setFileManager("org.example.Files");

    auto connected = X11Workspace::connect(ui::guiMainQueue(), {});
    ASSERT_TRUE(connected.has_value()) << connected.error();
    workspace = *connected;
    auto layout = X11ScreenLayout::connect(std::nullopt);
    ASSERT_TRUE(layout.has_value()) << layout.error();
    screens = std::move(*layout);
    ui::prepareEngine(engine);
    windows = std::make_shared<RecordingGateWindows>(&engine, screenFiles.path());
    settings->setEnabled(true);
    settings->setProtected(true, "org.example.Alpha");
    subscription = workspace->onDidActivateApplication([this](RunningApplicationHandle application) {
      if (application) activated.push_back(application->processIdentifier());
    });
  }

  void TearDown() override {
    controller.reset();
    pump();
    clients.clear();
    EXPECT_EQ(takeQtWarnings(), QStringList()) << "Qt reported warnings";
  }

  void startProtection(std::shared_ptr<MainQueue> queue = ui::guiMainQueue(),
                       std::shared_ptr<Clock> clock = std::make_shared<SystemClock>()) {
    controller = ApplicationProtectionController::create(
        settings, camera,
        ProtectionEnvironment{workspace, std::make_shared<FakeProgram>(ownIdentifier), screens, windows,
                              std::move(queue), std::move(clock)});
    controller->start();
  }

  static void pump() { QCoreApplication::processEvents(QEventLoop::AllEvents, 5); }
  static bool eventually(const std::function<bool()>& condition) { return waitFor(condition, 20s, pump); }

  // Starts a test client of the given WM_CLASS instance; the window manager manages its window
  // and, as it does for new windows, makes it the active one, and the workspace reports it.
  TestClient& launch(const std::string& instance) {
    auto client = TestClient::start({"--instance", instance});
    if (!client) throw std::runtime_error("the test client did not start");
    EXPECT_TRUE(settledOn(client->window(), client->pid())) << instance << " is the active window";
    clients.push_back(std::move(client));
    return *clients.back();
  }

  // The workspace has reported everything up to the activation of this window's process.
  bool settledOn(xcb_window_t window, pid_t pid) {
    return eventually([&] { return user.activeWindow() == window && !activated.empty() && activated.back() == pid; });
  }
  // The user brings a window to the front, as a taskbar does.
  bool activate(const TestClient& client) {
    user.requestActivation(client.window());
    return settledOn(client.window(), client.pid());
  }

  // The panel's own X window while a gate is shown.
  xcb_window_t panelWindow() const {
    return windows->last ? static_cast<xcb_window_t>(windows->last->winId()) : xcb_window_t{XCB_WINDOW_NONE};
  }
  // Whether another client holds the keyboard: a grab of the test's own is tried, and let go at
  // once when it succeeds, so the test never keeps the keyboard from the panel.
  bool keyboardHeldElsewhere() {
    const auto status = user.grabKeyboard();
    if (status == XCB_GRAB_STATUS_SUCCESS) user.ungrabKeyboard();
    return status == XCB_GRAB_STATUS_ALREADY_GRABBED;
  }
  // Shown, drawn by the X server and holding the keyboard.
  bool panelIsUp() {
    return eventually([&] {
      return controller->isGateShown() && windows->last && user.isViewable(panelWindow()) && keyboardHeldElsewhere();
    });
  }
  bool gateIsGone() {
    return eventually([&] { return !controller->isGateShown() && user.viewableWindowsOf(::getpid()).empty(); });
  }
  // Alt+Tab as a user types it: Alt stays down until the window manager has seen Tab and begun
  // to cycle through the windows, and its release ends the cycle.
  void switchWindowsWithAltTab() {
    user.pressKeys({XK_Alt_L, XK_Tab});
    user.releaseKeys({XK_Tab});
    EXPECT_TRUE(user.syncWithWindowManager());
    user.releaseKeys({XK_Alt_L});
  }
  // A point in the recorded events: everything the server did before is recorded before it.
  std::size_t mark() {
    recorder.sync();
    return recorder.count();
  }
  ui::GateScreenBridge* gateScreen() const {
    return windows->last ? windows->last->rootObject()->property("gate").value<ui::GateScreenBridge*>() : nullptr;
  }

  XClient user;
  XEventRecorder recorder;
  TestDesktop desktop;
  std::shared_ptr<X11Workspace> workspace;
  std::shared_ptr<X11ScreenLayout> screens;
  QTemporaryDir screenFiles;
  QQmlEngine engine;
  std::shared_ptr<RecordingGateWindows> windows;
  std::shared_ptr<AppProtectionSettings> settings =
      std::make_shared<AppProtectionSettings>(std::make_shared<MemoryPreferences>());
  std::shared_ptr<FakeCamera> camera = std::make_shared<FakeCamera>();
  std::shared_ptr<ApplicationProtectionController> controller;
  Subscription subscription;
  std::vector<ProcessIdentifier> activated;
  std::vector<std::unique_ptr<TestClient>> clients;
};

struct PointerCase {
  const char* name;
  int x, y;
  XClient::Area covered;
  XClient::Area other;
};

TEST_F(X11Protection, AProtectedClientIsCoveredOnTheScreenUnderThePointerAndStaysActive) {
  startProtection();
  auto& beta = launch("beta");
  auto& alpha = launch("alpha");
  ASSERT_TRUE(panelIsUp()) << "alpha, protected, was gated as it came to the front";
  ASSERT_TRUE(activate(beta)) << "activating another application leaves the gate";
  ASSERT_TRUE(gateIsGone());

  const PointerCase cases[] = {
      {"pointer on the second monitor", 2500, 600, secondMonitor, firstMonitor},
      {"pointer on the first monitor", 300, 300, firstMonitor, secondMonitor},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    user.warpPointer(testCase.x, testCase.y);
    const auto since = mark();
    user.requestActivation(alpha.window());
    ASSERT_TRUE(panelIsUp());

    // The panel covers exactly the monitor under the pointer, and nothing of the program's shows
    // on the other one.
    EXPECT_TRUE(eventually([&] { return user.rootArea(panelWindow()) == testCase.covered; }));
    EXPECT_EQ(user.rootArea(user.topLevel(panelWindow())), testCase.covered);
    for (const auto window : user.viewableWindowsOf(::getpid())) {
      EXPECT_FALSE(user.rootArea(window)->intersects(testCase.other)) << "a window of the program on the other monitor";
    }
    EXPECT_EQ(user.topmostManaged(), user.topLevel(panelWindow())) << "above every other window";

    // The gated client stays the active window underneath: the panel never took the focus.
    recorder.sync();
    EXPECT_EQ(user.activeWindow(), alpha.window());
    // (Openbox may pass through None on its way to alpha.)
    const auto changes = recorder.events(Kind::activeWindowChanged, since);
    const auto reached = std::find_if(changes.begin(), changes.end(), [&](const auto& event) { return event.window == alpha.window(); });
    ASSERT_NE(reached, changes.end());
    for (auto event = reached; event != changes.end(); ++event) {
      EXPECT_EQ(event->window, alpha.window()) << "the active window changed while the gate was up";
    }

    // The program publishes what it gates.
    const ApplicationIdentity expected{"org.example.Alpha", alpha.pid()};
    EXPECT_EQ(controller->gatedIdentity().get(), expected);
    EXPECT_EQ(controller->gatedBundleIdentifier(), "org.example.Alpha");
    EXPECT_EQ(controller->gatedProcessIdentifier(), alpha.pid());
    ASSERT_NE(controller->gatedApplication(), nullptr);
    EXPECT_EQ(controller->gatedApplication()->processIdentifier(), alpha.pid());
    ASSERT_NE(gateScreen(), nullptr);
    EXPECT_EQ(gateScreen()->applicationName(), "Alpha");
    EXPECT_EQ(gateScreen()->applicationIcon(), "alpha-icon");

    ASSERT_TRUE(activate(beta));
    ASSERT_TRUE(gateIsGone());
    // The window manager iconifies on its own time, after the panel has gone.
    EXPECT_TRUE(eventually([&] { return user.isIconic(alpha.window()); })) << "left behind the gate, hidden";
    EXPECT_EQ(controller->gatedIdentity().get(), std::nullopt);
  }
}

TEST_F(X11Protection, EscapeHidesTheGatedClientAndBringsBackThePreviousOne) {
  startProtection();
  auto& beta = launch("beta");
  auto& alpha = launch("alpha");
  ASSERT_TRUE(panelIsUp());
  ASSERT_NE(controller->applicationToReturnTo(), nullptr);
  EXPECT_EQ(controller->applicationToReturnTo()->processIdentifier(), beta.pid());

  const auto since = mark();
  user.typeKey(XK_Escape);
  ASSERT_TRUE(gateIsGone());
  EXPECT_TRUE(eventually([&] { return user.isIconic(alpha.window()); })) << "the gated client is iconified";
  EXPECT_TRUE(settledOn(beta.window(), beta.pid())) << "the previous client is active again";
  recorder.sync();
  const auto requests = recorder.events(Kind::activationRequest, since);
  ASSERT_FALSE(requests.empty());
  EXPECT_EQ(requests.back().window, beta.window());
  EXPECT_FALSE(keyboardHeldElsewhere()) << "the keyboard is free again";
}

struct NoPreviousCase {
  const char* name;
  bool previousQuitsWhileGated;
  bool fileManagerRuns;
};

TEST_F(X11Protection, EscapeWithoutAPreviousClientGoesToTheFileManagerOrNowhere) {
  const NoPreviousCase cases[] = {
      {"the previous client quit while gated", true, true},
      {"no client was used before", false, true},
      {"no previous client and no file manager running", true, false},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    std::unique_ptr<TestClient> files = testCase.fileManagerRuns ? TestClient::start({"--instance", "files"}) : nullptr;
    if (files) {
      ASSERT_TRUE(eventually([&] { return user.activeWindow() == files->window(); }));
    }
    // The controller starts now: whatever was active before was never seen as the previous client.
    startProtection();
    std::unique_ptr<TestClient> beta;
    if (testCase.previousQuitsWhileGated) {
      beta = TestClient::start({"--instance", "beta"});
      ASSERT_TRUE(beta);
      ASSERT_TRUE(settledOn(beta->window(), beta->pid()));
    }
    auto& alpha = launch("alpha");
    ASSERT_TRUE(panelIsUp());
    if (beta) {
      ASSERT_TRUE(beta->quit());
      ASSERT_TRUE(eventually([&] { return controller->applicationToReturnTo()->isTerminated(); }));
    }

    const auto since = mark();
    user.typeKey(XK_Escape);
    ASSERT_TRUE(gateIsGone());
    EXPECT_TRUE(eventually([&] { return user.isIconic(alpha.window()); }));
    recorder.sync();
    const auto requests = recorder.events(Kind::activationRequest, since);
    if (files) {
      ASSERT_EQ(requests.size(), 1u);
      EXPECT_EQ(requests[0].window, files->window());
      EXPECT_TRUE(settledOn(files->window(), files->pid())) << "the file manager is active";
    } else {
      EXPECT_TRUE(requests.empty()) << "nothing was activated";
    }

    controller.reset();
    clients.clear();
    files.reset();
    ASSERT_TRUE(eventually([&] { return user.clientList().empty(); }));
  }
}

TEST_F(X11Protection, TheGatedClientEndingRemovesTheGateAndActivatesNothing) {
  startProtection();
  auto& beta = launch("beta");
  auto& alpha = launch("alpha");
  ASSERT_TRUE(panelIsUp());
  (void)beta;

  const auto since = mark();
  ASSERT_TRUE(alpha.quit());
  ASSERT_TRUE(gateIsGone());
  EXPECT_EQ(controller->gatedIdentity().get(), std::nullopt);
  recorder.sync();
  // Openbox itself may focus another window once the client's window is gone; the program asks
  // for nothing.
  EXPECT_TRUE(recorder.events(Kind::activationRequest, since).empty()) << "nothing was activated";
  EXPECT_FALSE(keyboardHeldElsewhere()) << "the keyboard is free again";
}

TEST_F(X11Protection, TheProgramsOwnWindowRelocksOnlyOnceFocusHasSettledOnIt) {
  auto queue = std::make_shared<HeldDelaysQueue>();
  startProtection(queue);
  auto& beta = launch("beta");
  auto& alpha = launch("alpha");
  ASSERT_TRUE(panelIsUp());

  // Verified: the gate goes and alpha, still in front, is released.
  gateScreen()->authenticated();
  ASSERT_TRUE(gateIsGone());
  EXPECT_EQ(user.activeWindow(), alpha.window());
  const ApplicationIdentity released{"org.example.Alpha", alpha.pid()};
  const auto isReleased = [&] { return controller->authorizations().isAuthorized(released, std::chrono::steady_clock::now()); };
  ASSERT_TRUE(isReleased());

  // A window of the program itself.
  QWindow own;
  own.setGeometry(400, 300, 320, 200);
  own.show();
  const auto ownWindow = static_cast<xcb_window_t>(own.winId());
  ASSERT_TRUE(eventually([&] { return user.isManaged(ownWindow); }));

  // A short visit: the user brings it to the front, and alpha is back before 0.25 seconds pass.
  user.requestActivation(ownWindow);
  ASSERT_TRUE(settledOn(ownWindow, ::getpid()));
  ASSERT_TRUE(controller->isAuthorizationResetPending());
  ASSERT_TRUE(activate(alpha));
  EXPECT_FALSE(controller->isAuthorizationResetPending());
  queue->runHeldTasks();
  EXPECT_TRUE(isReleased()) << "a short visit keeps the release";
  EXPECT_FALSE(controller->isGateShown());

  // A long visit: 0.25 seconds pass with the program in front.
  user.requestActivation(ownWindow);
  ASSERT_TRUE(settledOn(ownWindow, ::getpid()));
  ASSERT_GE(queue->heldCount(), 1u);
  queue->runHeldTasks();
  EXPECT_FALSE(isReleased()) << "a long visit ends the release";
  ASSERT_TRUE(activate(alpha));
  EXPECT_TRUE(panelIsUp()) << "alpha is gated again";
  (void)beta;
}

TEST_F(X11Protection, WindowManagerShortcutsDoNotSwitchAwayWhileTheGateIsUp) {
  settings->setEnabled(false);
  startProtection();
  auto& beta = launch("beta");
  auto& alpha = launch("alpha");
  ASSERT_TRUE(settledOn(alpha.window(), alpha.pid()));

  // Without a gate, openbox's own bindings work in this session: Alt+Tab switches to beta, and
  // Ctrl+Alt+Right goes to the next desktop and Ctrl+Alt+Left back.
  switchWindowsWithAltTab();
  ASSERT_TRUE(settledOn(beta.window(), beta.pid())) << "Alt+Tab switches windows";
  ASSERT_EQ(user.currentDesktop(), 0u);
  user.typeKeys({XK_Control_L, XK_Alt_L, XK_Right});
  ASSERT_TRUE(eventually([&] { return user.currentDesktop() == 1u; })) << "Ctrl+Alt+Right switches desktops";
  user.typeKeys({XK_Control_L, XK_Alt_L, XK_Left});
  ASSERT_TRUE(eventually([&] { return user.currentDesktop() == 0u; }));
  ASSERT_TRUE(activate(beta));

  settings->setEnabled(true);
  controller->configurationDidChange();
  ASSERT_TRUE(activate(alpha));
  ASSERT_TRUE(panelIsUp());

  const auto since = mark();
  switchWindowsWithAltTab();
  user.typeKeys({XK_Control_L, XK_Alt_L, XK_Right});
  ASSERT_TRUE(user.syncWithWindowManager());
  const auto shortcutsDone = mark();
  EXPECT_TRUE(controller->isGateShown());
  EXPECT_EQ(user.activeWindow(), alpha.window());
  EXPECT_EQ(user.currentDesktop(), 0u) << "the desktop changed";
  EXPECT_TRUE(recorder.events(Kind::activeWindowChanged, since, shortcutsDone).empty()) << "the active window changed";

  // The panel had the keys: Escape, typed after them, leaves the gate once they have been read.
  user.typeKey(XK_Escape);
  EXPECT_TRUE(gateIsGone());
  EXPECT_TRUE(settledOn(beta.window(), beta.pid()));
}

}  // namespace
}  // namespace nivora::testing

int main(int argc, char** argv) {
  // Two monitors side by side, the second smaller, as a laptop with an external screen.
  return nivora::testing::runGuiTests(
      argc, argv, {.width = 3200, .height = 1200, .monitors = {{0, 0, 1920, 1080}, {1920, 0, 1280, 1024}}});
}

namespace nivora::testing {
namespace {

// Released at the gate, switched away from and back to, under each relock policy; the time away
// passes on a clock the test moves.
TEST_F(X11Protection, EachRelockPolicyDecidesWhetherComingBackIsGated) {
  struct Case {
    AppRelockTiming timing;
    double awaySeconds;
    bool gatedOnReturn;
  };
  const Case cases[] = {
      {AppRelockTiming::immediately, 1, true},
      {AppRelockTiming::afterThirtySeconds, 29, false},
      {AppRelockTiming::afterThirtySeconds, 31, true},
      {AppRelockTiming::whenAppQuits, 3600, false},
  };
  auto clock = std::make_shared<FakeClock>();
  startProtection(ui::guiMainQueue(), clock);
  auto& beta = launch("beta");
  auto& alpha = launch("alpha");
  for (const auto& testCase : cases) {
    SCOPED_TRACE(std::string(rawValue(testCase.timing)) + ", away " + std::to_string(testCase.awaySeconds) + " s");
    if (!controller->isGateShown()) {
      // Start from a gate over alpha: a release left from the case before ends under "immediately".
      settings->setRelockTiming(AppRelockTiming::immediately);
      controller->configurationDidChange();
      ASSERT_TRUE(activate(beta));
      ASSERT_TRUE(activate(alpha));
    }
    ASSERT_TRUE(panelIsUp());
    settings->setRelockTiming(testCase.timing);
    controller->configurationDidChange();

    // Verified at the gate: the panel goes and alpha, still the active window, is released.
    ASSERT_NE(gateScreen(), nullptr);
    gateScreen()->authenticated();
    ASSERT_TRUE(gateIsGone());
    EXPECT_EQ(user.activeWindow(), alpha.window());

    ASSERT_TRUE(activate(beta));
    clock->advance(seconds(testCase.awaySeconds));
    ASSERT_TRUE(activate(alpha));
    EXPECT_EQ(controller->isGateShown(), testCase.gatedOnReturn);
    if (testCase.gatedOnReturn) {
      EXPECT_TRUE(panelIsUp());
    }
  }
}

}  // namespace
}  // namespace nivora::testing
