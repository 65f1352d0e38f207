/*
 * Tests the presenter that brings the main window forward. A show request is only posted to a
 * manual main queue. When it runs, the presenter opens the scene through the given callback if no
 * window is registered, and fronts the window once one is. Each fake window appends what is done
 * to it to one shared log, so a test compares the exact order of calls. The fixture gives the
 * presenter the queue and three hooks: whether the program is active, how to activate it, and a
 * subscription to activation. A test flips active and emits becameActive to finish a pending
 * request.
 */
#include "app/main_window_presenter.h"

#include <gtest/gtest.h>

#include "support/signal.h"
#include "tests/doubles/manual_main_queue.h"

namespace nivora::testing {
namespace {

// A window that records what was done to it, as "front window", "deminiaturize window".
class FakeWindow final : public PresentableWindow {
 public:
  // The log is held by reference, so the fixture's vector must outlive every window. All fakes
  // write to it, which makes the order across windows comparable.
  FakeWindow(std::string name, std::vector<std::string>& log) : name_(std::move(name)), log_(log) {}

  bool isMinimized() const override { return minimized; }
  // The flag is cleared so a later isMinimized call sees the restored window.
  void deminiaturize() override {
    minimized = false;
    log_.push_back("deminiaturize " + name_);
  }
  void moveToActiveDesktop() override { log_.push_back("desktop " + name_); }
  void makeKeyAndOrderFront() override { log_.push_back("key " + name_); }
  void orderFrontRegardless() override { log_.push_back("front " + name_); }
  // This is null unless a test sets sheet.
  PresentableWindow* attachedSheet() override { return sheet.get(); }
  // Every registration that subscribes shows up in willClose's subscriber count, which the close
  // test checks.
  Subscription onWillClose(std::function<void()> handler) override { return willClose.subscribe(std::move(handler)); }

  // Emits willClose synchronously, as the window closing would.
  void close() { willClose.emit(); }

  bool minimized = false;
  std::shared_ptr<FakeWindow> sheet;
  Signal<> willClose;

 private:
  std::string name_;
  std::vector<std::string>& log_;
};

class MainWindowPresenterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The arguments are the queue, the active-state query, the activation action (logged as
    // "activate program") and a subscription to becameActive.
    presenter = MainWindowPresenter::create({queue, [this] { return active; },
                                             [this] { log.push_back("activate program"); },
                                             [this](std::function<void()> handler) {
                                               return becameActive.subscribe(std::move(handler));
                                             }});
  }
  std::shared_ptr<FakeWindow> makeWindow(const std::string& name) {
    return std::make_shared<FakeWindow>(name, log);
  }

  std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
  std::shared_ptr<ManualMainQueue> queue = std::make_shared<ManualMainQueue>(clock);
  bool active = true;
  Signal<> becameActive;
  std::vector<std::string> log;
  std::shared_ptr<MainWindowPresenter> presenter;
};

TEST_F(MainWindowPresenterTest, ShowWithoutAWindowOpensTheSceneAndFrontsItOnceRegistered) {
  auto window = makeWindow("main");
  presenter->show([&] {
    log.push_back("open scene");
    presenter->registerWindow(window);
  });
  // Nothing is logged yet, because show only posts its work.
  EXPECT_TRUE(log.empty()) << "deferred to the main queue";
  queue->runUntilIdle();
  // The scene callback runs first and registers the window. The window is then moved to the
  // desktop, made key and fronted, the program is activated, and the window is made key and
  // fronted again.
  const std::vector<std::string> expected{"open scene", "desktop main", "key main", "front main",
                                          "activate program", "key main", "front main"};
  EXPECT_EQ(log, expected);
  // Once an active program has fronted the window, no request is left pending.
  EXPECT_FALSE(presenter->isPresentationRequested());
}

TEST_F(MainWindowPresenterTest, MinimizedWindowIsRestoredAndASheetTakesTheKeyboard) {
  auto window = makeWindow("main");
  window->minimized = true;
  window->sheet = makeWindow("sheet");
  presenter->registerWindow(window);
  queue->runUntilIdle();
  // Registering and the first queue run may log entries, so they are cleared and only the show is
  // compared.
  log.clear();
  presenter->show([] {});
  queue->runUntilIdle();
  // The minimized window is restored before the usual fronting. After activation the sheet, not
  // the main window, is made key and fronted.
  const std::vector<std::string> expected{"deminiaturize main", "desktop main", "key main", "front main",
                                          "activate program", "key sheet", "front sheet"};
  EXPECT_EQ(log, expected);
}

TEST_F(MainWindowPresenterTest, AnInactiveProgramFinishesAtItsNextActivation) {
  // While the program is inactive, the request stays pending after the queue has run.
  active = false;
  auto window = makeWindow("main");
  presenter->registerWindow(window);
  presenter->show([] {});
  queue->runUntilIdle();
  EXPECT_TRUE(presenter->isPresentationRequested());
  log.clear();
  active = true;
  // The activation signal finishes the request synchronously, with no further queue run, and logs
  // only key and front.
  becameActive.emit();
  EXPECT_EQ(log, (std::vector<std::string>{"key main", "front main"}));
  EXPECT_FALSE(presenter->isPresentationRequested());
}

TEST_F(MainWindowPresenterTest, ClosingTheWindowForgetsItAndAnyPendingRequest) {
  active = false;
  auto window = makeWindow("main");
  presenter->registerWindow(window);
  // A repeated registration of the same window must not add a second close subscription.
  presenter->registerWindow(window);  // a second registration keeps one close subscription
  EXPECT_EQ(window->willClose.subscriberCount(), 1u);
  presenter->show([] {});
  queue->runUntilIdle();
  // Closing drops the window, the pending request and the presenter's subscription.
  window->close();
  EXPECT_FALSE(presenter->hasWindow());
  EXPECT_FALSE(presenter->isPresentationRequested());
  EXPECT_EQ(window->willClose.subscriberCount(), 0u);

  active = true;
  auto reopened = makeWindow("reopened");
  log.clear();
  // With the old window gone, show calls the scene callback again, and that callback registers the
  // new window.
  presenter->show([&] { presenter->registerWindow(reopened); });
  queue->runUntilIdle();
  EXPECT_EQ(log.back(), "front reopened");
}

TEST_F(MainWindowPresenterTest, AReleasedWindowIsNotFronted) {
  {
    auto window = makeWindow("gone");
    presenter->registerWindow(window);
  }
  presenter->show([] {});
  queue->runUntilIdle();
  EXPECT_TRUE(log.empty());
  EXPECT_TRUE(presenter->isPresentationRequested());
}

}  // namespace
}  // namespace nivora::testing
