/*
 * Tests the menu bar menu in two parts. The first is a pure state function that turns the
 * protection switch and the protected-app count into titles, pause enablement, icon opacity and an
 * accessibility label. The second is a menu wired to an app model fixture, whose items open
 * scenes, toggle the pause behind a password prompt and quit. The fixture's prompts, program and
 * answer helper record the prompts asked and the termination replies, so each test drives one step
 * and checks what it left behind. The last test runs the app delegate's quit path on the fixture's
 * authorization, where an open pause prompt blocks quitting.
 */
#include "app/menu_bar_menu.h"

#include <gtest/gtest.h>

#include "app/app_delegate.h"
#include "tests/doubles/app_model_fixture.h"

namespace nivora::testing {
namespace {

TEST(MenuBarMenuState, TextsAndEnabledStateFollowTheSettings) {
  struct Case {
    bool isEnabled;
    std::size_t count;
    const char* status;
    const char* pause;
    bool pauseEnabled;
    const char* countText;
    double opacity;
    const char* label;
  };
  // With zero apps the status reads "No protected apps" and pause is disabled whatever the switch.
  // A count of 1 takes the singular "app". A paused state dims the icon to 0.55.
  const Case cases[] = {
      {true, 0, "No protected apps", "Pause Protection", false, "0 protected apps", 1.0, "Nivora protection active"},
      {false, 0, "No protected apps", "Resume Protection", false, "0 protected apps", 0.55, "Nivora protection paused"},
      {true, 1, "Protection active", "Pause Protection", true, "1 protected app", 1.0, "Nivora protection active"},
      {false, 3, "Protection paused", "Resume Protection", true, "3 protected apps", 0.55, "Nivora protection paused"},
  };
  for (const auto& c : cases) {
    // Labels each case's failures by its status text and count.
    SCOPED_TRACE(std::string(c.status) + " " + std::to_string(c.count));
    const auto state = MenuBarMenuState::of(c.isEnabled, c.count);
    EXPECT_EQ(state.statusTitle, c.status);
    EXPECT_EQ(state.pauseTitle, c.pause);
    EXPECT_EQ(state.pauseEnabled, c.pauseEnabled);
    EXPECT_EQ(state.protectedCountText, c.countText);
    // This is an exact double comparison, so the state must yield exactly 1.0 or 0.55.
    EXPECT_EQ(state.iconOpacity, c.opacity);
    EXPECT_EQ(state.iconAccessibilityLabel, c.label);
  }
}

class MenuBarMenuTest : public AppModelFixture {
 protected:
  void SetUp() override {
    AppModelFixture::SetUp();
    model = makeModel();
    // The scene opener only counts its calls.
    menu = std::make_unique<MenuBarMenu>(model, program, [this] { ++scenesOpened; });
  }
  std::unique_ptr<MenuBarMenu> menu;
  int scenesOpened = 0;
};

TEST_F(MenuBarMenuTest, ItemsActOnTheModel) {
  int changes = 0;
  auto subscription = menu->subscribe([&] { ++changes; });
  EXPECT_EQ(menu->state().statusTitle, "Protection active");

  menu->openProtectedApps();
  // The settings flag is set synchronously, while the scene opening waits for the queue.
  EXPECT_TRUE(model->isProtectionSettingsPresented().get()) << "requested before the window opens";
  queue->runUntilIdle();
  EXPECT_EQ(scenesOpened, 1);
  menu->openNivora();
  queue->runUntilIdle();
  EXPECT_EQ(scenesOpened, 2);

  // Pausing asks for the password, and answering true applies the pause.
  menu->togglePause();
  answer(true);
  EXPECT_EQ(prompts, std::vector<std::string>{"pause app protection"});
  EXPECT_EQ(menu->state().statusTitle, "Protection paused");
  // Resuming applies at once, with no prompt.
  menu->togglePause();
  EXPECT_EQ(prompts.size(), 1u) << "resuming never asks";
  EXPECT_EQ(menu->state().statusTitle, "Protection active");
  EXPECT_GT(changes, 0);

  menu->quit();
  EXPECT_EQ(program->terminateRequests, 1);
}

TEST_F(MenuBarMenuTest, PauseDoesNothingWhileNoApplicationIsProtected) {
  // Unprotecting the fixture's app asks once, and answering true leaves no protected app, as the
  // following assert checks.
  model->setAppProtected(false, "org.example.P");
  answer(true);
  ASSERT_FALSE(menu->state().pauseEnabled);
  // The unprotect prompt is cleared, so any prompt counted below would come from the pause.
  prompts.clear();
  menu->togglePause();
  queue->runUntilIdle();
  EXPECT_TRUE(prompts.empty());
  EXPECT_TRUE(model->protectionSettings()->isEnabled());
}

TEST_F(MenuBarMenuTest, QuittingNeedsThePasswordAndIsRefusedWhileAnotherPromptIsOpen) {
  NivoraAppDelegate delegate(authorization, program);
  // The program keeps running after its last window closes.
  EXPECT_FALSE(delegate.applicationShouldTerminateAfterLastWindowClosed());

  // The first quit answers later, when the password prompt ends. A second quit while that prompt
  // is open is cancelled at once rather than queued.
  EXPECT_EQ(delegate.applicationShouldTerminate(), NivoraAppDelegate::TerminateReply::later);
  EXPECT_EQ(delegate.applicationShouldTerminate(), NivoraAppDelegate::TerminateReply::cancel)
      << "a second quit while the prompt is open";
  // A user cancel becomes a termination reply of false.
  answer(std::unexpected(AuthenticationError::from(AuthenticationErrc::userCancel)));
  EXPECT_EQ(program->terminateReplies, std::vector<bool>{false});

  // Turning protection off opens the pause prompt, and while it is open a quit is cancelled.
  model->setProtectionEnabled(false);  // a pause prompt is open
  queue->runUntilIdle();
  EXPECT_EQ(delegate.applicationShouldTerminate(), NivoraAppDelegate::TerminateReply::cancel);
  // Refusing the pause leaves protection on, and the next quit can prompt again.
  answer(false);

  EXPECT_EQ(delegate.applicationShouldTerminate(), NivoraAppDelegate::TerminateReply::later);
  answer(true);
  EXPECT_EQ(program->terminateReplies, (std::vector<bool>{false, true}));
  EXPECT_EQ(prompts, (std::vector<std::string>{"quit Nivora and stop app protection", "pause app protection",
                                               "quit Nivora and stop app protection"}));
  EXPECT_TRUE(model->protectionSettings()->isEnabled()) << "the refused pause changed nothing";
}

}  // namespace
}  // namespace nivora::testing
