/*
 * Tests the tray menu built over a MenuBarMenu: its item texts, enabled states, quit shortcut and
 * tooltip, and where its actions lead. The fixture shares the ScreenTest's model and program with
 * the menu model and counts scene openings through its callback. Changes to protection show in the
 * menu only after the test answers and drains the queue.
 */
#include "ui/app/tray_menu.h"

#include <QAction>
#include <QMenu>
#include <QSystemTrayIcon>

#include "tests/ui/screen_test.h"

namespace nivora::testing {
namespace {

class TrayMenuTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    // Each request to open a scene bumps the counter, so tests can count how often the window was
    // opened.
    menuModel = std::make_shared<MenuBarMenu>(model, program, [this] { ++scenesOpened; });
    tray = std::make_unique<ui::TrayMenu>(menuModel, queue);
  }
  // Finds items by object name, so a lookup does not depend on an item's text or position.
  QAction* action(const char* name) { return tray->menu()->findChild<QAction*>(QString::fromLatin1(name)); }
  std::vector<QString> texts() {
    std::vector<QString> result;
    // Separators are written as "---" so the expected lists show where the menu is divided.
    for (auto* item : tray->menu()->actions()) result.push_back(item->isSeparator() ? QStringLiteral("---") : item->text());
    return result;
  }

  std::shared_ptr<MenuBarMenu> menuModel;
  std::unique_ptr<ui::TrayMenu> tray;
  int scenesOpened = 0;
};

TEST_F(TrayMenuTest, ItemsTextsAndEnabledStateFollowTheSettings) {
  EXPECT_EQ(texts(), (std::vector<QString>{"Protection active", "Open Nivora", "Protected Apps…", "---", "Pause Protection",
                                            "1 protected app", "---", "Quit Nivora"}));
  // The status line is a label, so it stays disabled while the other items can be triggered.
  EXPECT_FALSE(action("trayStatus")->isEnabled());
  EXPECT_TRUE(action("trayPause")->isEnabled());
  EXPECT_EQ(action("trayQuit")->shortcut(), QKeySequence(QKeySequence::Quit));
  EXPECT_EQ(tray->trayIcon()->toolTip(), "Nivora protection active");

  // The texts are checked only after runUntilIdle, because the new state reaches the menu through
  // the queue.
  action("trayPause")->trigger();
  answer(true);
  queue->runUntilIdle();
  EXPECT_EQ(action("trayStatus")->text(), "Protection paused");
  EXPECT_EQ(action("trayPause")->text(), "Resume Protection");
  EXPECT_EQ(tray->trayIcon()->toolTip(), "Nivora protection paused");

  // With no protected app left, the status, count and pause item all change, and pausing is
  // disabled.
  model->setAppProtected(false, "org.example.P");
  answer(true);
  queue->runUntilIdle();
  EXPECT_EQ(action("trayStatus")->text(), "No protected apps");
  EXPECT_FALSE(action("trayPause")->isEnabled());
  EXPECT_EQ(action("trayCount")->text(), "0 protected apps");
}

TEST_F(TrayMenuTest, ActionsOpenTheWindowAndQuitThroughTheProgram) {
  action("trayProtectedApps")->trigger();
  // The settings flag is set as soon as the item is triggered, but the scene opens only once the
  // queue runs.
  EXPECT_TRUE(model->isProtectionSettingsPresented().get());
  queue->runUntilIdle();
  EXPECT_EQ(scenesOpened, 1);
  action("trayOpen")->trigger();
  queue->runUntilIdle();
  EXPECT_EQ(scenesOpened, 2);
  action("trayQuit")->trigger();
  // Quit reaches the program's terminate request at once, without running the queue.
  EXPECT_EQ(program->terminateRequests, 1);
}

}  // namespace
}  // namespace nivora::testing
