// The X11 workspace and screens on a real X server (Xvfb) with a real window manager (openbox),
// real clients (xterm and small clients this test starts) and a temporary XDG data tree.
#include "platform/linux/x11_workspace.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <xcb/xcb_icccm.h>

#include <fstream>
#include <sstream>

#include "platform/linux/x11_connection.h"
#include "platform/linux/x11_screen_layout.h"
#include "protection/application_protection_controller.h"
#include "tests/doubles/fake_gate_windows.h"
#include "tests/doubles/fake_workspace.h"
#include "tests/doubles/memory_preferences.h"
#include "tests/doubles/temporary_directory.h"
#include "tests/integration/x11_session.h"

namespace nivora {
namespace {

namespace fs = std::filesystem;
using namespace nivora::testing;

constexpr const char* ownIdentifier = "viv.ududuverozed.prototype";
const Screen leftScreen{"left", {0, 0, 1920, 1080}};
const Screen rightScreen{"right", {1920, 0, 1280, 1024}};

struct Client {
  std::unique_ptr<ChildProcess> process;
  std::vector<xcb_window_t> windows;
  pid_t pid() const { return process->pid(); }
};

class X11WorkspaceTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    session = X11Session::start(3200, 1200,
                                {{"left", 0, 0, 1920, 1080}, {"right", 1920, 0, 1280, 1024}}).release();
  }
  static void TearDownTestSuite() {
    delete session;
    session = nullptr;
  }

  void SetUp() override {
    ASSERT_NE(session, nullptr);
    entry("org.example.Alpha", "Name=Alpha\nIcon=alpha-icon\nStartupWMClass=alpha-main\nExec=alpha %U\n");
    entry("org.example.Beta", "Name=Beta\nStartupWMClass=BetaClass\nExec=beta\n");
    entry("gamma", "Name=Gamma\nExec=gamma\n");
    entry("org.example.Gtk", "Name=Gtk\nExec=gtk-app\n");
    entry("org.example.Terminal", "Name=Terminal\nExec=xterm\n");
    entry(ownIdentifier, "Name=Nivora Darodo\nExec=nivora-darodo\n");

    auto connection = X11Connection::open(session->display());
    ASSERT_TRUE(connection.has_value()) << connection.error();
    user = std::move(*connection);
    X11Workspace::Options options;
    options.display = session->display();
    options.applicationFolders = {applications};
    auto connected = X11Workspace::connect(loop, options);
    ASSERT_TRUE(connected.has_value()) << connected.error();
    workspace = *connected;
    subscriptions.push_back(workspace->onDidActivateApplication(
        [this](RunningApplicationHandle application) { activations.push_back(application); }));
    subscriptions.push_back(workspace->onDidTerminateApplication(
        [this](RunningApplicationHandle application) { terminations.push_back(application); }));
  }

  void TearDown() override {
    subscriptions.clear();
    clients.clear();
    // Nothing of this test stays active for the next one.
    setActiveProperty(XCB_WINDOW_NONE);
  }

  void entry(const std::string& identifier, const std::string& body) {
    fs::create_directories(applications);
    std::ofstream(applications / (identifier + ".desktop")) << "[Desktop Entry]\nType=Application\n" << body;
  }

  // Starts a test client and waits until the window manager manages its windows.
  Client& launch(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), NIVORA_X11_TEST_CLIENT);
    Client client{ChildProcess::start(arguments, {session->displayVariable()}), {}};
    const auto ready = client.process->readLine(std::chrono::seconds(15));
    EXPECT_TRUE(ready && ready->starts_with("ready")) << "the test client did not start";
    std::istringstream words(ready.value_or(""));
    std::string word;
    words >> word;
    for (xcb_window_t window; words >> window;) client.windows.push_back(window);
    EXPECT_TRUE(waitForManaged(client.windows));
    clients.push_back(std::move(client));
    return clients.back();
  }

  bool waitForManaged(const std::vector<xcb_window_t>& windows) {
    return waitFor(*loop, [&] {
      const auto managed = user->clientList();
      return std::all_of(windows.begin(), windows.end(), [&](xcb_window_t window) {
        return std::find(managed.begin(), managed.end(), window) != managed.end();
      });
    });
  }

  // The user brings a window to the front (as a taskbar would).
  void activate(xcb_window_t window) {
    user->requestActivation(window);
    user->flush();
  }
  bool waitForActivationOf(pid_t pid) {
    return waitFor(*loop, [&] {
      return !activations.empty() && activations.back() && activations.back()->processIdentifier() == pid;
    });
  }
  // Writes the root's active-window property directly, as a window manager would.
  void setActiveProperty(xcb_window_t window) {
    xcb_change_property(user->raw(), XCB_PROP_MODE_REPLACE, user->root(), user->ewmh()->_NET_ACTIVE_WINDOW,
                        XCB_ATOM_WINDOW, 32, 1, &window);
    user->flush();
  }

  static X11Session* session;
  TemporaryDirectory directory;
  fs::path applications = directory.path() / "applications";
  std::shared_ptr<RunLoop> loop = std::make_shared<RunLoop>();
  std::unique_ptr<X11Connection> user;
  std::shared_ptr<X11Workspace> workspace;
  std::vector<Subscription> subscriptions;
  std::vector<RunningApplicationHandle> activations;
  std::vector<RunningApplicationHandle> terminations;
  std::vector<Client> clients;
};

X11Session* X11WorkspaceTest::session = nullptr;

TEST_F(X11WorkspaceTest, ActivationsFollowTheActiveWindowButNotNoneOrTheSameWindow) {
  auto& alpha = launch({"--instance", "alpha-main"});
  auto& beta = launch({"--instance", "beta", "--class", "BetaClass"});

  activate(alpha.windows[0]);
  ASSERT_TRUE(waitForActivationOf(alpha.pid()));
  const auto application = activations.back();
  EXPECT_EQ(application->bundleIdentifier(), "org.example.Alpha");
  EXPECT_EQ(application->localizedName(), "Alpha");
  EXPECT_EQ(application->icon(), ApplicationIcon{"alpha-icon"});
  EXPECT_EQ(application->bundleLocation(), (applications / "org.example.Alpha.desktop").string());
  EXPECT_EQ(application->activationPolicy(), ActivationPolicy::regular);
  EXPECT_TRUE(application->isActive());
  EXPECT_FALSE(application->isHidden());
  EXPECT_EQ(workspace->frontmostApplication(), application);

  const auto count = activations.size();
  setActiveProperty(alpha.windows[0]);
  setActiveProperty(XCB_WINDOW_NONE);
  activate(beta.windows[0]);
  ASSERT_TRUE(waitForActivationOf(beta.pid()));
  EXPECT_EQ(activations.size(), count + 1);
  EXPECT_EQ(activations.back()->bundleIdentifier(), "org.example.Beta");
  EXPECT_FALSE(application->isActive());

  std::vector<ProcessIdentifier> running;
  for (const auto& each : workspace->runningApplications()) running.push_back(each->processIdentifier());
  EXPECT_NE(std::find(running.begin(), running.end(), alpha.pid()), running.end());
  EXPECT_NE(std::find(running.begin(), running.end(), beta.pid()), running.end());
}

struct IdentityCase {
  const char* name;
  std::vector<std::string> arguments;
  std::optional<std::string> expected;
};

TEST_F(X11WorkspaceTest, WindowsFindTheirDesktopEntryInOrder) {
  const IdentityCase cases[] = {
      {"GTK application ID first", {"--gtk-id", "org.example.Gtk", "--instance", "alpha-main"}, "org.example.Gtk"},
      {"StartupWMClass, instance before class", {"--instance", "alpha-main", "--class", "BetaClass"}, "org.example.Alpha"},
      {"StartupWMClass by class", {"--instance", "other", "--class", "BetaClass"}, "org.example.Beta"},
      {"desktop ID, any case", {"--instance", "GAMMA", "--class", "Other"}, "gamma"},
      {"process found by the server when the window names none", {"--instance", "alpha-main", "--no-pid"}, "org.example.Alpha"},
      {"no match: no bundle identifier", {"--instance", "nothing", "--class", "Nothing"}, std::nullopt},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    auto& client = launch(testCase.arguments);
    const auto application = workspace->applicationForWindow(client.windows[0]);
    ASSERT_NE(application, nullptr);
    EXPECT_EQ(application->processIdentifier(), client.pid());
    EXPECT_EQ(application->bundleIdentifier(), testCase.expected);
  }

  // A real terminal, found by its program: xterm's classes name no entry here.
  Client xterm{ChildProcess::start({"xterm"}, {session->displayVariable()}), {}};
  RunningApplicationHandle terminal;
  ASSERT_TRUE(waitFor(*loop, [&] {
    for (const auto& application : workspace->runningApplications()) {
      if (application->processIdentifier() == xterm.pid()) terminal = application;
    }
    return terminal != nullptr;
  }));
  EXPECT_EQ(terminal->bundleIdentifier(), "org.example.Terminal");
  EXPECT_EQ(terminal->localizedName(), "Terminal");
  clients.push_back(std::move(xterm));
}

struct PolicyCase {
  const char* name;
  std::vector<std::string> arguments;
  ActivationPolicy expected;
};

TEST_F(X11WorkspaceTest, OnlyWindowsTheUserSwitchesToMakeARegularApplication) {
  const PolicyCase cases[] = {
      {"normal window", {"--type", "normal"}, ActivationPolicy::regular},
      {"dialog", {"--type", "dialog"}, ActivationPolicy::regular},
      {"dock", {"--type", "dock"}, ActivationPolicy::accessory},
      {"utility window", {"--type", "utility"}, ActivationPolicy::accessory},
      {"normal window kept off the taskbar", {"--type", "normal", "--skip-taskbar"}, ActivationPolicy::accessory},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    auto arguments = testCase.arguments;
    arguments.insert(arguments.end(), {"--instance", "alpha-main"});
    auto& client = launch(arguments);
    const auto application = workspace->applicationForWindow(client.windows[0]);
    ASSERT_NE(application, nullptr);
    EXPECT_EQ(application->activationPolicy(), testCase.expected);
  }
}

TEST_F(X11WorkspaceTest, HideUnhideAndActivateGoThroughTheWindowManager) {
  auto& alpha = launch({"--instance", "alpha-main", "--windows", "2"});
  auto& beta = launch({"--instance", "beta", "--class", "BetaClass"});
  activate(alpha.windows[1]);
  ASSERT_TRUE(waitForActivationOf(alpha.pid()));
  const auto application = activations.back();

  application->hide();
  ASSERT_TRUE(waitFor(*loop, [&] { return application->isHidden(); }));
  for (const auto window : alpha.windows) EXPECT_TRUE(user->isIconic(window));
  EXPECT_FALSE(application->isActive());

  application->unhide();
  ASSERT_TRUE(waitFor(*loop, [&] { return application->isActive() && !application->isHidden(); }));
  ASSERT_TRUE(waitForActivationOf(alpha.pid()));
  // The most recently active window comes back.
  EXPECT_EQ(user->activeWindow(), alpha.windows[1]);

  const auto betaApplication = workspace->applicationForWindow(beta.windows[0]);
  betaApplication->activate(ActivationOptions::allWindows);
  ASSERT_TRUE(waitForActivationOf(beta.pid()));
  EXPECT_TRUE(betaApplication->isActive());
  EXPECT_EQ(workspace->frontmostApplication(), betaApplication);
}

TEST_F(X11WorkspaceTest, TerminationIsTheProcessEndingNotItsLastWindowClosing) {
  auto& alpha = launch({"--instance", "alpha-main"});
  const auto application = workspace->applicationForWindow(alpha.windows[0]);
  ASSERT_NE(application, nullptr);

  alpha.process->writeLine("destroy");
  ASSERT_EQ(alpha.process->readLine(std::chrono::seconds(15)), "destroyed");
  ASSERT_TRUE(waitFor(*loop, [&] {
    const auto running = workspace->runningApplications();
    return std::none_of(running.begin(), running.end(), [&](const auto& each) { return each == application; });
  }));
  EXPECT_FALSE(application->isTerminated());
  EXPECT_TRUE(terminations.empty());

  alpha.process->writeLine("quit");
  ASSERT_TRUE(alpha.process->wait(std::chrono::seconds(15)).has_value());
  ASSERT_TRUE(waitFor(*loop, [&] { return !terminations.empty(); }));
  ASSERT_EQ(terminations.size(), 1u);
  EXPECT_EQ(terminations[0], application);
  EXPECT_TRUE(application->isTerminated());
}

TEST_F(X11WorkspaceTest, ScreensPointerAndTheScreenOfTheProgramsOwnWindow) {
  auto layout = X11ScreenLayout::connect(session->display());
  ASSERT_TRUE(layout.has_value()) << layout.error();
  EXPECT_EQ((*layout)->screens(), (std::vector<Screen>{leftScreen, rightScreen}));

  xcb_warp_pointer(user->raw(), XCB_WINDOW_NONE, user->root(), 0, 0, 0, 0, 2500, 300);
  user->flush();
  EXPECT_EQ((*layout)->pointerLocation(), (Point{2500, 300}));

  auto& alpha = launch({"--instance", "alpha-main"});
  activate(alpha.windows[0]);
  ASSERT_TRUE(waitForActivationOf(alpha.pid()));
  EXPECT_EQ((*layout)->mainScreen(), std::nullopt);

  // A window of this very process, placed on the right screen.
  const xcb_window_t own = xcb_generate_id(user->raw());
  xcb_create_window(user->raw(), XCB_COPY_FROM_PARENT, own, user->root(), 2100, 100, 300, 200, 0,
                    XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
  xcb_size_hints_t hints{};
  xcb_icccm_size_hints_set_position(&hints, 1, 2100, 100);
  xcb_icccm_set_wm_normal_hints(user->raw(), own, &hints);
  const std::uint32_t pid = static_cast<std::uint32_t>(::getpid());
  xcb_change_property(user->raw(), XCB_PROP_MODE_REPLACE, own, user->ewmh()->_NET_WM_PID, XCB_ATOM_CARDINAL, 32, 1, &pid);
  xcb_map_window(user->raw(), own);
  user->flush();
  ASSERT_TRUE(waitForManaged({own}));
  activate(own);
  ASSERT_TRUE(waitForActivationOf(::getpid()));
  EXPECT_EQ(activations.back()->bundleIdentifier(), ownIdentifier);
  EXPECT_EQ(activations.back()->localizedName(), "Nivora Darodo");
  EXPECT_EQ((*layout)->mainScreen(), rightScreen);
  xcb_destroy_window(user->raw(), own);
  user->flush();
}

// The protection controller on the real desktop: the gate panel is a test double.
TEST_F(X11WorkspaceTest, AProtectedClientIsGatedOverThePointersScreenAndEscapeReturnsToThePreviousOne) {
  auto layout = X11ScreenLayout::connect(session->display());
  ASSERT_TRUE(layout.has_value()) << layout.error();
  auto windows = std::make_shared<FakeGateWindows>();
  auto camera = std::make_shared<FakeCamera>();
  auto settings = std::make_shared<AppProtectionSettings>(std::make_shared<MemoryPreferences>());
  settings->setEnabled(true);
  settings->setProtected(true, "org.example.Alpha");
  auto controller = ApplicationProtectionController::create(
      settings, camera,
      ProtectionEnvironment{workspace, std::make_shared<FakeProgram>(ownIdentifier), std::shared_ptr<ScreenLayout>(std::move(*layout)),
                            windows, loop, std::make_shared<SystemClock>()});
  controller->start();

  auto& alpha = launch({"--instance", "alpha-main"});
  auto& beta = launch({"--instance", "beta", "--class", "BetaClass"});
  activate(beta.windows[0]);
  ASSERT_TRUE(waitForActivationOf(beta.pid()));
  EXPECT_FALSE(controller->isGateShown());

  xcb_warp_pointer(user->raw(), XCB_WINDOW_NONE, user->root(), 0, 0, 0, 0, 2600, 500);
  user->flush();
  activate(alpha.windows[0]);
  ASSERT_TRUE(waitFor(*loop, [&] { return controller->isGateShown(); }));
  ASSERT_EQ(windows->panels.size(), 1u);
  const auto panel = windows->last();
  EXPECT_EQ(panel->frame, rightScreen.frame);
  EXPECT_EQ(panel->screen, rightScreen);
  EXPECT_EQ(panel->content.applicationName, "Alpha");
  EXPECT_EQ(panel->content.applicationIcon, ApplicationIcon{"alpha-icon"});
  EXPECT_EQ(controller->gatedProcessIdentifier(), alpha.pid());
  const auto gated = controller->gatedApplication();
  EXPECT_TRUE(gated->isActive());
  EXPECT_EQ(user->activeWindow(), alpha.windows[0]);

  panel->pressEscape();
  EXPECT_FALSE(controller->isGateShown());
  ASSERT_TRUE(waitFor(*loop, [&] { return gated->isHidden(); }));
  ASSERT_TRUE(waitForActivationOf(beta.pid()));
  EXPECT_EQ(user->activeWindow(), beta.windows[0]);
  EXPECT_FALSE(controller->isGateShown());
  EXPECT_EQ(windows->panels.size(), 1u);
}

}  // namespace
}  // namespace nivora
