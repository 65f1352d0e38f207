// The gate panel on a real X server (Xvfb) with a real window manager (openbox) and a real client
// (xterm) in front of which it is shown.
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickItem>
#include <QScreen>
#include <QFile>
#include <QKeyEvent>
#include <QKeySequence>
#include <QTemporaryDir>
#include <QTest>

#include "protection/application_protection_controller.h"
#include "tests/doubles/fake_gate_windows.h"
#include "tests/doubles/fake_workspace.h"
#include "tests/doubles/memory_preferences.h"
#include "tests/ui/gui_test.h"
#include "tests/doubles/child_process.h"
#include "tests/harness/wait_for.h"
#include "tests/harness/x_client.h"
#include "tests/ui/recording_gate_windows.h"
#include "ui/protection/quick_gate_window.h"
#include "ui/protection/x11_panel_guard.h"
#include "ui/support/qml_module.h"

namespace nivora::testing {
namespace {

// Whether another client holds the keyboard: a grab of our own is tried, and let go at once when
// it succeeds, so the test never keeps the keyboard from the panel.
bool keyboardHeldElsewhere(XClient& client) {
  const auto status = client.grabKeyboard();
  if (status == XCB_GRAB_STATUS_SUCCESS) client.ungrabKeyboard();
  // Only ALREADY_GRABBED counts as held; any other failed status reads as not held.
  return status == XCB_GRAB_STATUS_ALREADY_GRABBED;
}

class GatePanel : public ::testing::Test {
 protected:
  void SetUp() override {
    // Called here with its result dropped, and again in TearDown, where it must come back empty.
    takeQtWarnings();
    ASSERT_TRUE(x.isConnected());
    ChildProcess::Options terminal;
    // 80 columns by 24 rows, placed at 60,60.
    terminal.arguments = {"xterm", "-geometry", "80x24+60+60"};
    xterm = std::make_unique<ChildProcess>(terminal);
    // Matching _NET_WM_PID against the child's pid shows that the window manager focused this
    // xterm and not some other window.
    ASSERT_TRUE(waitFor([&] {
      const auto active = x.activeWindow();
      return active != XCB_WINDOW_NONE &&
             x.cardinalProperty(active, "_NET_WM_PID", XCB_ATOM_CARDINAL) == static_cast<std::uint32_t>(xterm->pid());
    })) << "xterm became the active window";
    // Kept for the tests that check that the panel never takes the active window.
    activeBefore = x.activeWindow();
    ui::prepareEngine(engine);
    // The plain gate screen, written to a file of the test's own.
    factory = std::make_unique<ui::QuickGateWindowFactory>(&engine, screenFile(plainGateScreenQml));
  }
  void TearDown() override {
    // The panel is destroyed first, and the pump lets its teardown run before the warnings are
    // checked.
    panel.reset();
    pump();
    EXPECT_EQ(takeQtWarnings(), QStringList()) << "Qt reported warnings";
  }

  // Processes events for at most 20 ms.
  static void pump() { QCoreApplication::processEvents(QEventLoop::AllEvents, 20); }
  // Pumps Qt between checks for up to 10 seconds, so the panel's queued work keeps running while
  // the test waits.
  bool eventually(const std::function<bool()>& condition) { return waitFor(condition, std::chrono::seconds(10), pump); }

  Rect screenFrame() const {
    const QRect geometry = QGuiApplication::primaryScreen()->geometry();
    return {double(geometry.x()), double(geometry.y()), double(geometry.width()), double(geometry.height())};
  }

  // Shows a panel whose leave requests are counted.
  void showPanel() {
    GateScreenContent content;
    content.applicationName = "Terminal";
    content.applicationIcon = ApplicationIcon{"utilities-terminal"};
    // Two counters tell the paths apart: screenLeaves counts leaves through the gate screen's
    // content callback, and panelLeaves counts leaves through the window's own.
    content.onLeave = [this] { ++screenLeaves; };
    content.onAuthenticated = [] {};
    panel = factory->makeGateWindow(screenFrame(), Screen{"screen", screenFrame()}, content);
    // The downcast relies on this fixture's factory being a QuickGateWindowFactory.
    quick = static_cast<ui::QuickGateWindow*>(panel.get());
    quick->setOnLeave([this] { ++panelLeaves; });
    quick->makeKeyAndOrderFront();
    ASSERT_TRUE(eventually([&] { return x.isViewable(window()); })) << "the panel is shown";
  }
  // The Qt view's native id is the X window that the tests inspect.
  xcb_window_t window() const { return static_cast<xcb_window_t>(quick->view()->winId()); }
  // A gate screen's QML written to a file of the test's own.
  QUrl screenFile(const char* qml) {
    // Each call uses a new name: Screen1.qml, Screen2.qml and so on.
    QFile file(folder.filePath(QStringLiteral("Screen%1.qml").arg(++screenFiles)));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(qml);
    return QUrl::fromLocalFile(file.fileName());
  }

  XClient x;
  QTemporaryDir folder;
  int screenFiles = 0;
  std::unique_ptr<ChildProcess> xterm;
  xcb_window_t activeBefore = XCB_WINDOW_NONE;
  QQmlEngine engine;
  std::unique_ptr<ui::QuickGateWindowFactory> factory;
  std::unique_ptr<GateWindow> panel;
  ui::QuickGateWindow* quick = nullptr;
  int panelLeaves = 0;
  int screenLeaves = 0;
};

TEST_F(GatePanel, CoversExactlyTheScreenAndLeavesTheClientActive) {
  showPanel();
  const Rect frame = screenFrame();
  // Compares the panel's root-relative area with the screen frame, both as integers.
  EXPECT_TRUE(eventually([&] {
    return x.rootArea(window()) == XClient::Area{int(frame.x), int(frame.y), int(frame.width), int(frame.height)};
  })) << "the panel's window covers the screen's frame";
  // Compared as top-level windows, since the stacking checked is among managed top-levels.
  EXPECT_EQ(x.topmostManaged(), x.topLevel(window())) << "above every other window";
  // Give the window manager every chance to move the focus.
  for (int i = 0; i < 10; ++i) QTest::qWait(20);
  EXPECT_EQ(x.activeWindow(), activeBefore) << "the terminal stays the active window underneath";
  EXPECT_EQ(quick->screenItem()->objectName(), "plainGateScreen");
}

TEST_F(GatePanel, HoldsTheKeyboardWhileShownAndReleasesItWhenClosed) {
  showPanel();
  ASSERT_TRUE(eventually([&] { return quick->guard()->isKeyboardGrabbed(); }));
  XClient other;
  EXPECT_EQ(other.grabKeyboard(), XCB_GRAB_STATUS_ALREADY_GRABBED) << "no other client gets the keyboard";

  // Hidden and closed, then pumped so that the release reaches the server.
  panel->orderOut();
  panel->close();
  pump();
  // Checked from the other client, whose test grab succeeds once the panel lets go.
  EXPECT_TRUE(eventually([&] { return !keyboardHeldElsewhere(other); })) << "released with the panel";
}

TEST_F(GatePanel, TakesTheKeyboardOnceAnotherClientLetsGoOfIt) {
  XClient other;
  // The other client holds the keyboard before the panel appears.
  ASSERT_EQ(other.grabKeyboard(), XCB_GRAB_STATUS_SUCCESS);
  showPanel();
  // Five half periods make two and a half retry intervals, so the guard has retried while the
  // keyboard was still taken.
  for (int i = 0; i < 5; ++i) QTest::qWait(ui::X11PanelGuard::grabRetryMilliseconds / 2);
  EXPECT_FALSE(quick->guard()->isKeyboardGrabbed());
  other.ungrabKeyboard();
  EXPECT_TRUE(eventually([&] { return quick->guard()->isKeyboardGrabbed(); })) << "retried until it succeeded";
}

TEST_F(GatePanel, EscapeFromTheKeyboardAsksToLeave) {
  showPanel();
  ASSERT_TRUE(eventually([&] { return quick->guard()->isKeyboardGrabbed(); }));
  // Typed while the panel holds the keyboard, so the key goes to the panel.
  x.typeKey(XK_Escape);
  EXPECT_TRUE(eventually([&] { return panelLeaves == 1; }));
  // The panel handled Escape itself; the gate screen's leave callback did not run.
  EXPECT_EQ(screenLeaves, 0);
  EXPECT_EQ(x.activeWindow(), activeBefore);
}

TEST_F(GatePanel, TheScreensButtonLeavesThroughTheGateScreenCallback) {
  showPanel();
  auto* button = QmlTest::find(quick->screenItem(), "gateLeaveButton");
  ASSERT_TRUE(button);
  // Clicks the button's centre, mapped into the view's scene coordinates.
  QTest::mouseClick(quick->view(), Qt::LeftButton, {},
                    button->mapToScene(QPointF(button->width() / 2, button->height() / 2)).toPoint());
  EXPECT_TRUE(eventually([&] { return screenLeaves == 1; }));
  EXPECT_EQ(panelLeaves, 0);
}

TEST_F(GatePanel, PushesARaisedWindowBackUnder) {
  showPanel();
  // Another window that asks to stay above others, mapped after the panel: the window manager
  // puts it on top.
  const xcb_window_t intruder = x.createWindow(200, 200, 300, 200, true);
  ASSERT_TRUE(eventually([&] { return x.isViewable(intruder); }));
  // A raiseCount of at least one shows that the guard itself raised the panel again.
  EXPECT_TRUE(eventually([&] { return x.topmostManaged() == x.topLevel(window()); })) << "the panel is on top again";
  EXPECT_GE(quick->guard()->raiseCount(), 1);
}

// A screen that handles keys itself (as the gate screen's password field and its Escape-bound
// button will) gets them before the panel: typed text reaches its focused field, and an Escape it
// accepts does not leave through the panel.
TEST_F(GatePanel, TheScreenInsideGetsTheKeysFirst) {
  // A screen whose focused TextInput takes typed text and accepts Escape by calling authenticated.
  // The authenticated counter then shows that the screen got the key, and panelLeaves staying 0
  // shows that the panel did not.
  factory = std::make_unique<ui::QuickGateWindowFactory>(&engine, screenFile(R"(
    import QtQuick
    import Nivora
    Rectangle {
        required property GateScreenBridge gate
        color: "black"
        TextInput {
            objectName: "field"
            focus: true
            width: 200; height: 30
            color: "white"
            Keys.onEscapePressed: (event) => { event.accepted = true; gate.authenticated() }
        }
    })"));
  int authenticated = 0;
  GateScreenContent content;
  content.applicationName = "Terminal";
  content.onAuthenticated = [&] { ++authenticated; };
  content.onLeave = [this] { ++screenLeaves; };
  // No Screen is given here, unlike in showPanel.
  panel = factory->makeGateWindow(screenFrame(), std::nullopt, content);
  quick = static_cast<ui::QuickGateWindow*>(panel.get());
  quick->setOnLeave([this] { ++panelLeaves; });
  quick->makeKeyAndOrderFront();
  ASSERT_TRUE(eventually([&] { return quick->guard()->isKeyboardGrabbed(); }));

  x.typeKey(XK_a);
  x.typeKey(XK_b);
  auto* field = QmlTest::find(quick->screenItem(), "field");
  ASSERT_TRUE(field);
  // Two key presses become the text "ab".
  EXPECT_TRUE(eventually([&] { return field->property("text").toString() == "ab"; })) << "typing reaches the field";
  x.typeKey(XK_Escape);
  EXPECT_TRUE(eventually([&] { return authenticated == 1; }));
  EXPECT_EQ(panelLeaves, 0);
  EXPECT_EQ(x.activeWindow(), activeBefore) << "the terminal is still the active window";
}

// Checks the static key filter on its own, with no X server or fixture.
TEST(GatePanelKeys, EscapeAndTheCloseShortcutsLeaveOtherKeysDoNot) {
  struct Case {
    int key;
    Qt::KeyboardModifiers modifiers;
    bool leaves;
  };
  for (const auto& c : std::vector<Case>{
           {Qt::Key_Escape, Qt::NoModifier, true},
           {Qt::Key_W, Qt::ControlModifier, true},       // the desktop's close shortcut
           {Qt::Key_F4, Qt::AltModifier, true},          // the window manager's, which the grab keeps from it
           {Qt::Key_Period, Qt::ControlModifier, true},
           {Qt::Key_Escape, Qt::ShiftModifier, false},
           {Qt::Key_W, Qt::NoModifier, false},           // typing a password
           {Qt::Key_Return, Qt::NoModifier, false},
           {Qt::Key_Tab, Qt::AltModifier, false},
       }) {
    const QKeyEvent event(QEvent::KeyPress, c.key, c.modifiers);
    // The key and modifiers, written as a shortcut, label the failing case.
    EXPECT_EQ(ui::GatePanelView::isLeaveKey(event), c.leaves) << QKeySequence(c.key | c.modifiers).toString().toStdString();
  }
}

// The whole road: the protection controller gates an application on this X server, Escape leaves
// the gate, the panel closes from inside its own key handler and is released on a later turn.
TEST_F(GatePanel, ControllerLeavesTheGateOnEscapeAndReleasesThePanelLater) {
  // Fakes stand in for everything but the gate windows, which are real panels on this X server.
  auto workspace = std::make_shared<FakeWorkspace>();
  auto program = std::make_shared<FakeProgram>("viv.ududuverozed.prototype");
  auto screens = std::make_shared<FakeScreens>();
  screens->all = {Screen{"screen", screenFrame()}};
  screens->pointer = {10, 10};
  workspace->fileManager = "org.gnome.Nautilus";
  // A file manager with pid 400 and the gated xterm with pid 100; the requests checked at the end
  // carry these names and numbers.
  auto previous = workspace->launch("org.gnome.Nautilus", 400);
  auto gated = workspace->launch("xterm", 100);
  gated->name = "XTerm";
  auto settings = std::make_shared<AppProtectionSettings>(std::make_shared<MemoryPreferences>());
  settings->setEnabled(true);
  settings->setProtected(true, "xterm");
  // The fixture's factory moves into the controller's environment; the fixture's pointer is null
  // from here on.
  auto windows = std::shared_ptr<ui::QuickGateWindowFactory>(std::move(factory));
  auto controller = ApplicationProtectionController::create(
      settings, std::make_shared<FakeCamera>(),
      ProtectionEnvironment{workspace, program, screens, windows, ui::guiMainQueue(), std::make_shared<SystemClock>()});
  controller->start();

  // Activating the file manager first and the protected xterm second makes the controller gate
  // xterm.
  workspace->activate(previous);
  workspace->activate(gated);
  ASSERT_TRUE(controller->isGateShown());
  // The panel is the only window of this process that X knows about.
  xcb_window_t shown = XCB_WINDOW_NONE;
  // The panel's QWindow is found by matching its native id against what X reports as viewable.
  ASSERT_TRUE(eventually([&] {
    for (auto* top : QGuiApplication::topLevelWindows()) {
      if (top->isVisible() && x.isViewable(static_cast<xcb_window_t>(top->winId()))) shown = top->winId();
    }
    return shown != XCB_WINDOW_NONE;
  }));
  // front() is only a starting value. The QPointer turns null once the QWindow is deleted, which
  // the check after Escape waits for.
  QPointer<QWindow> panelWindow = QGuiApplication::topLevelWindows().front();
  for (auto* top : QGuiApplication::topLevelWindows()) {
    if (top->winId() == shown) panelWindow = top;
  }
  XClient other;
  // The other client's test grab fails while the panel holds the keyboard.
  ASSERT_TRUE(eventually([&] { return keyboardHeldElsewhere(other); })) << "the panel holds the keyboard";

  x.typeKey(XK_Escape);
  EXPECT_TRUE(eventually([&] { return !controller->isGateShown(); })) << "Escape left the gate";
  EXPECT_TRUE(eventually([&] { return panelWindow.isNull(); })) << "the panel was released on a later turn";
  // The fake workspace records its requests as text: xterm was hidden, and the file manager was
  // brought back.
  const auto& requests = *workspace->requests;
  EXPECT_NE(std::find(requests.begin(), requests.end(), "hide xterm 100"), requests.end());
  EXPECT_NE(std::find(requests.begin(), requests.end(), "activate-all org.gnome.Nautilus 400"), requests.end());
  EXPECT_TRUE(eventually([&] { return !keyboardHeldElsewhere(other); })) << "the keyboard is free again";
}

}  // namespace
}  // namespace nivora::testing
