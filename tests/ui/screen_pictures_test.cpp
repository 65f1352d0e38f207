// Pictures of the main screens for the README: not a check, so disabled; scripts/render-screens
// runs it with NIVORA_SCREENS_DIR naming the folder to write to.
#include <QDir>
#include <QImage>

#include "tests/ui/screen_test.h"

namespace nivora::testing {
namespace {

// Reduced motion is forced so that pictures catch no animation half way; the folder is
// NIVORA_SCREENS_DIR or, if unset, the current folder; six installed applications fill the
// protection list.
class ScreenPictures : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    reduceMotion->force(true);
    folder = QDir(qEnvironmentVariable("NIVORA_SCREENS_DIR", QStringLiteral(".")));
    directoryDouble->installed = {{"org.gnome.Calendar", "Calendar", "/apps/c.desktop"},
                                  {"firefox-esr", "Firefox ESR", "/apps/f.desktop"},
                                  {"org.example.P", "Private Notes", "/apps/p.desktop"},
                                  {"org.gnome.TextEditor", "Text Editor", "/apps/t.desktop"},
                                  {"thunderbird", "Thunderbird", "/apps/m.desktop"},
                                  {"xterm", "XTerm", "/apps/x.desktop"}};
  }
  // Runs the queue and settles before grabbing, so delayed states are drawn; a failed save fails
  // the test, and each path written is printed for the caller.
  void save(const char* file) {
    run();
    settle();
    const QString path = folder.filePath(QString::fromLatin1(file));
    EXPECT_TRUE(window->grabWindow().save(path)) << path.toStdString();
    std::printf("%s\n", qPrintable(path));
  }
  // The bridge is told to refresh after the save, so the next screens show a profile.
  void storeProfile() {
    ASSERT_TRUE(store->save(std::vector<FeaturePrint>(5, FeaturePrint({1, 2, 3}))));
    bridge->refreshProfile();
  }
  QDir folder;
};

TEST_F(ScreenPictures, DISABLED_MainScreens) {
  auto* home = show("ContentView", 1080, 720);
  save("home-setup.png");
  delete home;

  storeProfile();
  home = show("ContentView", 1080, 720);
  save("home-profile.png");
  delete home;
  // The same home screen at 880 wide for the narrow picture.
  home = show("ContentView", 880, 720);
  save("home-narrow.png");
  delete home;

  auto* settings = show("ProtectionSettingsView", 1080, 720);
  save("protected-apps.png");
  delete settings;

  auto* enrolment = show("EnrollmentView", 1080, 720);
  const Image crop(2, 2, std::vector<std::uint8_t>(12, 128));
  // Two enrolment samples, each one second later on the clock: three valid frames, then one
  // feature print answer.
  for (int sample = 0; sample < 2; ++sample) {
    AppModelHarness::clock->advance(seconds(1));
    for (int i = 0; i < 3; ++i) {
      faceCamera->slot.deliver(CameraFrame{crop, AppModelHarness::clock->now()});
      analyzer->answer(AnalyzedFace{FaceGuidance::valid, crop, 0.3, Rect{0, 0, 2, 2}});
    }
    printing->answerFeaturePrint(FeaturePrint({1, 2, 3}));
  }
  // A last off-centre frame leaves the enrolment screen showing guidance in its picture.
  faceCamera->slot.deliver(CameraFrame{crop, AppModelHarness::clock->now()});
  analyzer->answer(AnalyzedFace{FaceGuidance::offCenter, std::nullopt, std::nullopt, {}});
  save("enrolment.png");
  delete enrolment;

  auto* lock = show("PrototypeLockView", 1080, 720);
  save("safe-lock.png");
  delete lock;
  queue->runUntilIdle();
}

}  // namespace
}  // namespace nivora::testing
