// GLib's headers before Qt's (QT_NO_KEYWORDS keeps their "signals" member intact anyway).
#include <gio/gio.h>
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <cstdlib>
#include <thread>
#include <vector>

#include "ui/support/qt_main_queue.h"
#include "ui/support/reduce_motion_setting.h"

namespace nivora::ui {
namespace {

// Builds one QCoreApplication for every test in the process on the first call. argc and argv are
// static because Qt needs them valid for the application's whole life.
QCoreApplication& application() {
  static int argc = 1;
  static char name[] = "ui_logic_tests";
  static char* argv[] = {name, nullptr};
  static QCoreApplication* app = [] {
    // The GNOME setting is read from an in-memory GSettings store of this process.
    ::setenv("GSETTINGS_BACKEND", "memory", 1);
    // The environment is set before the application is built, so every GSettings object this
    // process creates uses the in-memory store.
    return new QCoreApplication(argc, argv);
  }();
  return *app;
}

TEST(QtMainQueue, RunsPostedTasksOnTheGuiThreadInOrder) {
  application();
  QtMainQueue queue;
  std::vector<int> ran;
  std::vector<bool> onGuiThread;
  // Posted first but delayed 30 ms, so it runs after both immediate tasks.
  queue.postAfter(seconds(0.03), [&] { ran.push_back(3); });
  queue.post([&] { ran.push_back(1); });
  // The task is posted from another thread, yet onGuiThread records that it ran on the GUI thread.
  std::thread worker([&] {
    queue.post([&] {
      ran.push_back(2);
      onGuiThread.push_back(QThread::currentThread() == application().thread());
    });
  });
  worker.join();
  EXPECT_TRUE(ran.empty()) << "nothing runs before the event loop turns";
  EXPECT_TRUE(QTest::qWaitFor([&] { return ran.size() == 3; }, 20000));
  EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(onGuiThread, std::vector<bool>{true});
}

TEST(QtMainQueue, DelaysCountFromTheCallNotFromWhenTheGuiThreadGetsToThem) {
  application();
  QtMainQueue queue;
  const auto start = std::chrono::steady_clock::now();
  std::optional<std::chrono::steady_clock::time_point> ranAt;
  // start is taken before the worker posts, so the check holds only if the 50 ms count from the
  // postAfter call.
  std::thread worker([&] { queue.postAfter(seconds(0.05), [&] { ranAt = std::chrono::steady_clock::now(); }); });
  worker.join();
  ASSERT_TRUE(QTest::qWaitFor([&] { return ranAt.has_value(); }, 20000));
  EXPECT_GE(*ranAt - start, seconds(0.05)) << "never before its delay";
}

// Both tasks are posted and the queue is destroyed before the event loop turns. Neither may run
// during the 30 ms that follow.
TEST(QtMainQueue, DropsTasksOnceTheQueueIsGone) {
  application();
  bool ran = false;
  {
    QtMainQueue queue;
    queue.post([&] { ran = true; });
    queue.postAfter(seconds(0.001), [&] { ran = true; });
  }
  QTest::qWait(30);
  EXPECT_FALSE(ran);
}

TEST(ReduceMotionSetting, FollowsTheEnvironmentVariable) {
  application();
  for (const auto& [value, expected] : std::vector<std::pair<const char*, bool>>{{"1", true}, {"0", false}, {"", false}}) {
    ::setenv("NIVORA_REDUCE_MOTION", value, 1);
    EXPECT_EQ(ReduceMotionSetting::system()->isOn(), expected) << "NIVORA_REDUCE_MOTION=" << value;
  }
  ::unsetenv("NIVORA_REDUCE_MOTION");
}

// Looks the schema up recursively in the default source and releases the reference the lookup
// returned. Only whether it was found is kept.
bool hasInterfaceSchema() {
  GSettingsSchema* schema =
      g_settings_schema_source_lookup(g_settings_schema_source_get_default(), "org.gnome.desktop.interface", TRUE);
  if (schema) g_settings_schema_unref(schema);
  return schema != nullptr;
}

TEST(ReduceMotionSetting, FollowsGnomesEnableAnimationsWhileRunning) {
  application();
  ::unsetenv("NIVORA_REDUCE_MOTION");
  ASSERT_TRUE(hasInterfaceSchema()) << "gsettings-desktop-schemas is one of the project's packages";
  GSettings* settings = g_settings_new("org.gnome.desktop.interface");
  // Animations start enabled, so the new setting starts off.
  g_settings_set_boolean(settings, "enable-animations", TRUE);

  auto setting = ReduceMotionSetting::system();
  EXPECT_FALSE(setting->isOn());
  QSignalSpy changed(setting.get(), &ReduceMotionSetting::changed);

  // Disabling animations must turn the setting on with one changed signal. Enabling them again
  // turns it off with a second signal.
  g_settings_set_boolean(settings, "enable-animations", FALSE);
  EXPECT_TRUE(QTest::qWaitFor([&] { return setting->isOn(); }, 20000));
  EXPECT_EQ(changed.count(), 1);

  g_settings_set_boolean(settings, "enable-animations", TRUE);
  EXPECT_TRUE(QTest::qWaitFor([&] { return !setting->isOn(); }, 20000));
  EXPECT_EQ(changed.count(), 2);

  // Forced on, it ignores the desktop until released.
  setting->force(true);
  g_settings_set_boolean(settings, "enable-animations", TRUE);
  // The short wait lets any change notice arrive. The value was already TRUE, so isOn stays on
  // only because of the force.
  QTest::qWait(20);
  EXPECT_TRUE(setting->isOn());
  // Once released, the setting follows the desktop again, where animations are enabled, so it
  // reads off.
  setting->force(std::nullopt);
  EXPECT_FALSE(setting->isOn());
  g_object_unref(settings);
}

// Animations are enabled on the desktop, yet NIVORA_REDUCE_MOTION=1 still turns the setting on.
TEST(ReduceMotionSetting, EnvironmentWinsOverTheDesktop) {
  application();
  GSettings* settings = g_settings_new("org.gnome.desktop.interface");
  g_settings_set_boolean(settings, "enable-animations", TRUE);
  ::setenv("NIVORA_REDUCE_MOTION", "1", 1);
  EXPECT_TRUE(ReduceMotionSetting::system()->isOn());
  ::unsetenv("NIVORA_REDUCE_MOTION");
  g_object_unref(settings);
}

}  // namespace
}  // namespace nivora::ui
