// The X11 workspace and screens on a real X server (Xvfb, split into two monitors) with a real
// window manager (openbox), real clients (xterm and small clients this test starts) and a
// temporary XDG tree. The test acts as the user through its own X connection and checks what the
// window manager did through it.
#include "platform/linux/x11_workspace.h"

#include <gtest/gtest.h>

#include <atomic>

#include "platform/linux/x11_screen_layout.h"
#include "support/run_loop.h"
#include "tests/doubles/child_process.h"
#include "tests/harness/wait_for.h"
#include "tests/harness/x_client.h"
#include "tests/harness/test_client.h"
#include "tests/harness/test_desktop.h"
#include "tests/harness/x_session.h"

namespace nivora {
namespace {

namespace fs = std::filesystem;
using namespace nivora::testing;
using namespace std::chrono_literals;

// Desktop ID of the entry installed for this test process itself.
// ScreensPointerAndTheProgramsOwnWindows expects it on the activation of the window this process
// creates.
constexpr const char* ownIdentifier = "viv.ududuverozed.prototype";
// Together with rightScreen, these match the two monitor geometries of the fixture's session:
// 1920x1080 at the origin, and 1280x1024 directly to its right.
const Screen leftScreen{"monitor-1", {0, 0, 1920, 1080}};
const Screen rightScreen{"monitor-2", {1920, 0, 1280, 1024}};

// The workspace's main queue: the test's run loop, counting the tasks handed to it, so that the
// test knows when the workspace has received an X event and can run its handling.
class CountingQueue final : public MainQueue {
 public:
  // Both immediate and delayed tasks are counted. writeActiveWindow compares the count before and
  // after an X change to know that the workspace has reacted.
  void post(Task task) override {
    ++posted;
    loop.post(std::move(task));
  }
  void postAfter(Duration delay, Task task) override {
    ++posted;
    loop.postAfter(delay, std::move(task));
  }
  // Runs every task that is due.
  void drain() { loop.runUntil([] { return false; }, std::chrono::steady_clock::now()); }

  // The workspace's tasks run only when the test drains or runs this loop, never on their own.
  RunLoop loop;
  std::atomic<int> posted = 0;
};

// Every test gets a fresh session, user connection, desktop tree and workspace. Members are built
// in declaration order, so the X server exists before `user` connects.
class X11WorkspaceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A session that failed to start reports why, and the rest of the test is skipped.
    ASSERT_TRUE(session.isReady()) << session.failure();
    ASSERT_TRUE(user.isConnected());
    // Alpha is matched by StartupWMClass alpha-main and carries an icon, Beta by StartupWMClass
    // BetaClass, and gamma only by its desktop ID. The remaining entries cover a GTK application
    // ID, xterm's Exec and this process.
    desktop.install("org.example.Alpha", "Name=Alpha\nIcon=alpha-icon\nStartupWMClass=alpha-main\nExec=alpha %U\n");
    desktop.install("org.example.Beta", "Name=Beta\nStartupWMClass=BetaClass\nExec=beta\n");
    desktop.install("gamma", "Name=Gamma\nExec=gamma\n");
    desktop.install("org.example.Gtk", "Name=Gtk\nExec=gtk-app\n");
    desktop.install("org.example.Terminal", "Name=Terminal\nExec=xterm\n");
    desktop.install(ownIdentifier, "Name=Nivora Darodo\nExec=nivora-darodo\n");

    // Connected with the counting queue, so every task the workspace posts runs on the test's loop
    // and is counted.
    auto connected = X11Workspace::connect(queue, {});
    ASSERT_TRUE(connected.has_value()) << connected.error();
    workspace = *connected;
    // activations and terminations record every handle the workspace reports, in the order it
    // reports them.
    subscriptions.push_back(workspace->onDidActivateApplication(
        [this](RunningApplicationHandle application) { activations.push_back(application); }));
    subscriptions.push_back(workspace->onDidTerminateApplication(
        [this](RunningApplicationHandle application) { terminations.push_back(application); }));
  }

  void TearDown() override {
    // Order of release: subscriptions, then clients, then the workspace. The session, user and
    // desktop are members and go after TearDown.
    subscriptions.clear();
    clients.clear();
    workspace.reset();
  }

  bool eventually(const std::function<bool()>& condition) {
    // Waits up to 20 s, handing queue->drain to waitFor so the workspace's posted tasks run while
    // the test waits.
    return waitFor(condition, 20s, [&] { queue->drain(); });
  }

  // Starts a test client and waits until the window manager manages its windows.
  TestClient& launch(const std::vector<std::string>& options) {
    auto client = TestClient::start(options);
    if (!client) throw std::runtime_error("the test client did not start");
    // All of the client's windows must appear in the window manager's client list. This is a
    // non-fatal expectation, so the client is kept even on failure.
    EXPECT_TRUE(eventually([&] {
      return std::all_of(client->windows().begin(), client->windows().end(),
                         [&](auto window) { return user.isManaged(window); });
    })) << "the window manager manages the client's windows";
    // Owned by `clients`, so the returned reference stays valid until TearDown; unique_ptr keeps
    // the object in place while the vector grows.
    clients.push_back(std::move(client));
    return *clients.back();
  }

  // The window is the active one and the workspace's latest activation is its process: every
  // event before it has been handled.
  bool settledOn(xcb_window_t window, pid_t pid) {
    // The last activation is checked for null before its pid is read. Both conditions together
    // mean the workspace has caught up with this window.
    return eventually([&] {
      return user.activeWindow() == window && !activations.empty() && activations.back() &&
             activations.back()->processIdentifier() == pid;
    });
  }
  // The user brings a window to the front, as a taskbar does.
  bool activate(xcb_window_t window, pid_t pid) {
    // The request goes through the window manager, which decides whether and when the window
    // becomes active.
    user.requestActivation(window);
    return settledOn(window, pid);
  }

  // Changes the root's active window as a window manager would, then runs the workspace's
  // handling of that change once it has arrived.
  void writeActiveWindow(xcb_window_t window) {
    // `before` is taken before the change, so any task posted afterwards counts, even one posted
    // while the property is still being written.
    const int before = queue->posted;
    user.setActiveWindowProperty(window);
    ASSERT_TRUE(eventually([&] { return queue->posted > before; }));
    // Runs the arrived task and anything else due, so the assertions that follow see its effect.
    queue->drain();
  }

  XSession session{{.width = 3200, .height = 1200, .monitors = {{0, 0, 1920, 1080}, {1920, 0, 1280, 1024}}}};
  XClient user;
  TestDesktop desktop;
  std::shared_ptr<CountingQueue> queue = std::make_shared<CountingQueue>();
  std::shared_ptr<X11Workspace> workspace;
  std::vector<Subscription> subscriptions;
  std::vector<RunningApplicationHandle> activations;
  std::vector<RunningApplicationHandle> terminations;
  std::vector<std::unique_ptr<TestClient>> clients;
};

TEST_F(X11WorkspaceTest, ActivationsFollowTheActiveWindowButNotNoneOrTheSameWindow) {
  auto& alpha = launch({"--instance", "alpha-main", "--windows", "2"});
  auto& beta = launch({"--instance", "beta", "--class", "BetaClass"});

  // Beta is activated first so that switching to alpha is a real change that produces a fresh
  // activation.
  ASSERT_TRUE(activate(beta.windows()[0], beta.pid()));
  ASSERT_TRUE(activate(alpha.windows()[0], alpha.pid()));
  // The handle for alpha's process; the checks below match it against the Alpha entry, including
  // its icon and .desktop path.
  const auto application = activations.back();
  EXPECT_EQ(application->bundleIdentifier(), "org.example.Alpha");
  EXPECT_EQ(application->localizedName(), "Alpha");
  EXPECT_EQ(application->icon(), ApplicationIcon{"alpha-icon"});
  EXPECT_EQ(application->bundleLocation(), (desktop.applications() / "org.example.Alpha.desktop").string());
  EXPECT_EQ(application->activationPolicy(), ActivationPolicy::regular);
  EXPECT_TRUE(application->isActive());
  EXPECT_FALSE(application->isHidden());
  EXPECT_EQ(workspace->frontmostApplication(), application);

  // From here the root property is written directly, bypassing the window manager, so the test
  // controls each value the workspace sees.
  const auto count = activations.size();
  writeActiveWindow(alpha.windows()[0]);
  EXPECT_EQ(activations.size(), count) << "the window already active is no activation";
  writeActiveWindow(XCB_WINDOW_NONE);
  EXPECT_EQ(activations.size(), count) << "no active window is no activation";
  // None clears the frontmost application without reporting anything.
  EXPECT_EQ(workspace->frontmostApplication(), nullptr);
  writeActiveWindow(alpha.windows()[0]);
  ASSERT_EQ(activations.size(), count + 1) << "back from no active window is an activation";
  EXPECT_EQ(activations.back(), application) << "one handle per process";
  // (Written directly: openbox may pass through None between two windows, which counts as a
  // change, so that an application shown again after nothing was active is activated again.)
  writeActiveWindow(alpha.windows()[1]);
  EXPECT_EQ(activations.size(), count + 1) << "another window of the same application is no activation";

  // This goes back through the window manager: a different process, so it is the second new
  // activation.
  ASSERT_TRUE(activate(beta.windows()[0], beta.pid()));
  EXPECT_EQ(activations.size(), count + 2);
  EXPECT_EQ(activations.back()->bundleIdentifier(), "org.example.Beta");
  EXPECT_FALSE(application->isActive());
  EXPECT_TRUE(activations.back()->isActive());
  EXPECT_EQ(workspace->frontmostApplication(), activations.back());

  // Sorted before comparing, so the order of runningApplications does not matter; exactly the two
  // launched clients are expected.
  std::vector<ProcessIdentifier> running;
  for (const auto& each : workspace->runningApplications()) running.push_back(each->processIdentifier());
  std::sort(running.begin(), running.end());
  std::vector<ProcessIdentifier> expected{alpha.pid(), beta.pid()};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(running, expected);
}

struct IdentityCase {
  const char* name;
  std::vector<std::string> arguments;
  std::optional<std::string> expected;
};

// Each case launches a new client, and earlier clients keep running. For example, in
// "StartupWMClass before a desktop ID", instance "gamma" would match the gamma entry, but class
// BetaClass matches Beta's StartupWMClass, which the workspace is expected to prefer.
TEST_F(X11WorkspaceTest, WindowsFindTheirDesktopEntryInOrder) {
  const IdentityCase cases[] = {
      {"GTK application ID first", {"--gtk-id", "org.example.Gtk", "--instance", "alpha-main"}, "org.example.Gtk"},
      {"StartupWMClass, instance before class", {"--instance", "alpha-main", "--class", "BetaClass"}, "org.example.Alpha"},
      {"StartupWMClass by class", {"--instance", "other", "--class", "BetaClass"}, "org.example.Beta"},
      {"StartupWMClass before a desktop ID", {"--instance", "gamma", "--class", "BetaClass"}, "org.example.Beta"},
      {"desktop ID by instance, any case", {"--instance", "GAMMA", "--class", "Other"}, "gamma"},
      {"desktop ID by class", {"--instance", "other", "--class", "Gamma"}, "gamma"},
      {"an unknown GTK application ID falls through", {"--gtk-id", "org.example.None", "--instance", "gamma"}, "gamma"},
      {"process found by the server when the window names none", {"--instance", "alpha-main", "--no-pid"},
       "org.example.Alpha"},
      {"no match: no bundle identifier", {"--instance", "nothing", "--class", "Nothing"}, std::nullopt},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    auto& client = launch(testCase.arguments);
    // Queried as soon as launch returns, that is, once the window manager manages the window,
    // without draining the queue.
    const auto application = workspace->applicationForWindow(client.windows()[0]);
    ASSERT_NE(application, nullptr);
    // Also expected in the --no-pid case, where the pid can only come from the X server.
    EXPECT_EQ(application->processIdentifier(), client.pid());
    EXPECT_EQ(application->bundleIdentifier(), testCase.expected);
  }

  // A real terminal, found by its program: xterm's classes name no entry here.
  ChildProcess::Options terminal;
  // Started outside TestClient, so its window is not waited for by launch.
  terminal.arguments = {"xterm"};
  ChildProcess xterm(terminal);
  RunningApplicationHandle found;
  // Polled because xterm's window appears some time after the process starts; `found` is set again
  // on every round.
  ASSERT_TRUE(eventually([&] {
    for (const auto& application : workspace->runningApplications()) {
      if (application->processIdentifier() == xterm.pid()) found = application;
    }
    return found != nullptr;
  }));
  EXPECT_EQ(found->bundleIdentifier(), "org.example.Terminal");
  EXPECT_EQ(found->localizedName(), "Terminal");
}

struct PolicyCase {
  const char* name;
  std::vector<std::string> arguments;
  ActivationPolicy expected;
};

// Each case's own options vary only the window type and taskbar flag, and --instance alpha-main
// makes every client match Alpha. The cases expect normal, dialog or untyped windows to give
// regular, dock, utility or skip-taskbar to give accessory, and one qualifying window to make the
// whole application regular.
TEST_F(X11WorkspaceTest, OnlyWindowsTheUserSwitchesToMakeARegularApplication) {
  const PolicyCase cases[] = {
      {"normal window", {"--type", "normal"}, ActivationPolicy::regular},
      {"dialog", {"--type", "dialog"}, ActivationPolicy::regular},
      {"no window type", {"--type", ""}, ActivationPolicy::regular},
      {"dock", {"--type", "dock"}, ActivationPolicy::accessory},
      {"utility window", {"--type", "utility"}, ActivationPolicy::accessory},
      {"normal window kept off the taskbar", {"--type", "normal", "--skip-taskbar"}, ActivationPolicy::accessory},
      {"a dock and a normal window", {"--type", "dock", "--second-type", "normal"}, ActivationPolicy::regular},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    auto arguments = testCase.arguments;
    // Appended after the case's own options.
    arguments.insert(arguments.end(), {"--instance", "alpha-main"});
    auto& client = launch(arguments);
    const auto application = workspace->applicationForWindow(client.windows()[0]);
    ASSERT_NE(application, nullptr);
    EXPECT_EQ(application->activationPolicy(), testCase.expected);
  }
}

TEST_F(X11WorkspaceTest, HideUnhideAndActivateGoThroughTheWindowManager) {
  auto& alpha = launch({"--instance", "alpha-main", "--windows", "2"});
  auto& beta = launch({"--instance", "beta", "--class", "BetaClass"});
  // The second of alpha's windows is the one the user worked in last.
  ASSERT_TRUE(activate(alpha.windows()[1], alpha.pid()));
  const auto application = activations.back();
  // Beta is activated after its handle is taken, so alpha is not active when it gets hidden below.
  const auto betaApplication = workspace->applicationForWindow(beta.windows()[0]);
  ASSERT_TRUE(activate(beta.windows()[0], beta.pid()));

  application->hide();
  // Polled because isHidden follows the window manager's iconification, which arrives as X events.
  ASSERT_TRUE(eventually([&] { return application->isHidden(); }));
  for (const auto window : alpha.windows()) EXPECT_TRUE(user.isIconic(window)) << "every window iconified";
  EXPECT_FALSE(application->isActive());
  EXPECT_FALSE(betaApplication->isHidden());

  application->unhide();
  // windows[1] was alpha's last active window, so unhiding is expected to bring it back and
  // activate alpha.
  EXPECT_TRUE(settledOn(alpha.windows()[1], alpha.pid())) << "the most recently active window comes back";
  EXPECT_TRUE(application->isActive());
  EXPECT_FALSE(application->isHidden());

  // Activating beta leaves alpha visible, so the next hide starts again from a shown application.
  betaApplication->activate(ActivationOptions::allWindows);
  ASSERT_TRUE(settledOn(beta.windows()[0], beta.pid()));
  EXPECT_TRUE(betaApplication->isActive());
  EXPECT_EQ(workspace->frontmostApplication(), betaApplication);

  // A hidden application is activated through its most recent window too.
  application->hide();
  ASSERT_TRUE(eventually([&] { return application->isHidden(); }));
  application->activate(ActivationOptions::allWindows);
  EXPECT_TRUE(settledOn(alpha.windows()[1], alpha.pid()));
  EXPECT_FALSE(application->isHidden());
}

TEST_F(X11WorkspaceTest, AnApplicationNeverActiveWhileWatchedIsActivatedThroughItsTopWindow) {
  auto& alpha = launch({"--instance", "alpha-main", "--windows", "2"});
  auto& beta = launch({"--instance", "beta", "--class", "BetaClass"});
  ASSERT_TRUE(activate(beta.windows()[0], beta.pid()));
  // A workspace that starts now has never seen alpha active.
  activations.clear();
  // Only the new workspace's activations are recorded from here on.
  subscriptions.clear();
  workspace = *X11Workspace::connect(queue, {});
  subscriptions.push_back(workspace->onDidActivateApplication(
      [this](RunningApplicationHandle application) { activations.push_back(application); }));

  const auto stacking = user.stacking();
  const auto position = [&](xcb_window_t window) {
    // topLevel maps a client window to its entry in the stacking list. A later position is taken
    // as higher in the stack, and a window missing from the list gets stacking.size().
    return std::find(stacking.begin(), stacking.end(), user.topLevel(window)) - stacking.begin();
  };
  const xcb_window_t top = position(alpha.windows()[0]) > position(alpha.windows()[1]) ? alpha.windows()[0] : alpha.windows()[1];
  // Requested through windows[0]'s handle, yet expected to settle on whichever alpha window is on
  // top.
  workspace->applicationForWindow(alpha.windows()[0])->activate(ActivationOptions::allWindows);
  EXPECT_TRUE(settledOn(top, alpha.pid()));
}

TEST_F(X11WorkspaceTest, TerminationIsTheProcessEndingNotItsLastWindowClosing) {
  auto& alpha = launch({"--instance", "alpha-main"});
  const auto application = workspace->applicationForWindow(alpha.windows()[0]);
  ASSERT_NE(application, nullptr);

  // Only the windows go; the client process keeps running.
  ASSERT_TRUE(alpha.destroyWindows());
  // The application leaves runningApplications once its last window is gone.
  ASSERT_TRUE(eventually([&] {
    const auto running = workspace->runningApplications();
    return std::none_of(running.begin(), running.end(), [&](const auto& each) { return each == application; });
  }));
  // Its process still runs: no termination could have been seen.
  EXPECT_FALSE(application->isTerminated());
  EXPECT_TRUE(terminations.empty());

  // Ending the process is what produces the single termination, reported with the same handle as
  // before.
  ASSERT_TRUE(alpha.quit());
  ASSERT_TRUE(eventually([&] { return !terminations.empty(); }));
  ASSERT_EQ(terminations.size(), 1u);
  EXPECT_EQ(terminations[0], application);
  EXPECT_TRUE(application->isTerminated());
  EXPECT_FALSE(application->isActive());
}

TEST_F(X11WorkspaceTest, AProcessEndingWithItsWindowsOpenIsTerminatedOnce) {
  auto& alpha = launch({"--instance", "alpha-main", "--windows", "2"});
  ASSERT_TRUE(activate(alpha.windows()[0], alpha.pid()));
  const auto application = activations.back();

  ::kill(alpha.pid(), SIGKILL);
  // The termination comes from the process ending, while both of its windows are still listed.
  ASSERT_TRUE(eventually([&] { return !terminations.empty(); }));
  // The window manager drops the windows only after the killed client's connection closes.
  ASSERT_TRUE(eventually([&] { return user.clientList().empty(); }));
  // Handles any events left from the windows disappearing, so the next check shows they caused no
  // second termination.
  queue->drain();
  ASSERT_EQ(terminations.size(), 1u);
  EXPECT_EQ(terminations[0], application);
  EXPECT_TRUE(workspace->runningApplications().empty());
  EXPECT_EQ(workspace->frontmostApplication(), nullptr);
}

TEST_F(X11WorkspaceTest, ScreensPointerAndTheProgramsOwnWindows) {
  auto layout = X11ScreenLayout::connect(std::nullopt);
  ASSERT_TRUE(layout.has_value()) << layout.error();
  // Expected in the order the monitors were given: left, then right.
  EXPECT_EQ((*layout)->screens(), (std::vector<Screen>{leftScreen, rightScreen}));

  // x 2500 lies on the right monitor (1920 to 3200); (10, 1000) lies on the left.
  user.warpPointer(2500, 300);
  EXPECT_EQ((*layout)->pointerLocation(), (Point{2500, 300}));
  user.warpPointer(10, 1000);
  EXPECT_EQ((*layout)->pointerLocation(), (Point{10, 1000}));

  auto& alpha = launch({"--instance", "alpha-main"});
  ASSERT_TRUE(activate(alpha.windows()[0], alpha.pid()));
  EXPECT_EQ((*layout)->mainScreen(), std::nullopt) << "no window of the program is active";

  // A window of this very process on the right screen, activated by the user: the program's own
  // activation, and the screen of its focused window is the main screen.
  const xcb_window_t own = user.createOwnWindow(2100, 100, 300, 200);
  ASSERT_TRUE(eventually([&] { return user.isManaged(own); }));
  // Expected as an activation of this process, matched to its own desktop entry.
  ASSERT_TRUE(activate(own, ::getpid()));
  const auto program = activations.back();
  EXPECT_EQ(program->bundleIdentifier(), ownIdentifier);
  EXPECT_EQ(program->localizedName(), "Nivora Darodo");
  EXPECT_EQ(workspace->frontmostApplication(), program);
  // The main screen is the one holding the focused window of this program.
  EXPECT_EQ((*layout)->mainScreen(), rightScreen);
}

// `handler` is the desktop ID set as default, or nothing to leave no default. `inSystemFolder`
// selects the system's defaults instead of the user's choice.
struct FileManagerCase {
  const char* name;
  std::optional<std::string> handler;
  bool inSystemFolder;
};

TEST_F(X11WorkspaceTest, TheFileManagerIsTheDesktopsDefaultHandlerOfFolders) {
  // xdg-mime takes only a handler whose program exists.
  desktop.install("org.example.Files", "Name=Files\nStartupWMClass=files\nExec=" NIVORA_X11_TEST_CLIENT " %U\n");
  const FileManagerCase cases[] = {
      {"the user's choice", "org.example.Files", false},
      {"the system's default", "org.example.Files", true},
      {"none set", std::nullopt, false},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    // Read again after every change, with no reconnect between cases.
    desktop.setFileManager(testCase.handler, testCase.inSystemFolder);
    EXPECT_EQ(workspace->fileManagerBundleIdentifier(), testCase.handler);
  }

  // The running file manager is found by that identifier.
  desktop.setFileManager("org.example.Files");
  // Instance "files" matches the entry's StartupWMClass, so the running client carries that bundle
  // identifier.
  auto& files = launch({"--instance", "files"});
  const auto identifier = workspace->fileManagerBundleIdentifier();
  const auto running = workspace->runningApplications();
  const auto found = std::find_if(running.begin(), running.end(),
                                  [&](const auto& each) { return each->bundleIdentifier() == identifier; });
  ASSERT_NE(found, running.end());
  EXPECT_EQ((*found)->processIdentifier(), files.pid());
}

}  // namespace
}  // namespace nivora
