// The way a new user goes, on a private X server (Xvfb with openbox): the program starts without a
// face profile, the user enrols through the enrolment screen with the camera playing a recording
// of a real man, protects the terminal in the protected-apps screen, brings the terminal to the
// front, and the gate releases it once the face check (three matches, a blink, a final match)
// passes on the recording. Everything is the program's own except the desktop's application
// events, which the test sends (the X11 workspace has its own tests).
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QScreen>
#include <QTest>
#include <fstream>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/videoio.hpp>

#include "app/app_model.h"
#include "camera/camera_service.h"
#include "darodo/app_unlock_gate_view_model.h"
#include "platform/linux/json_preferences.h"
#include "platform/linux/linux_keychain.h"
#include "platform/linux/opencv_capture_device.h"
#include "platform/linux/pam_system_authentication.h"
#include "platform/linux/xdg_application_directory.h"
#include "platform/linux/xdg_autostart.h"
#include "platform/linux/x11_screen_layout.h"
#include "platform/linux/x11_workspace.h"
#include "recognition/face_analyzer.h"
#include "support/serial_queue.h"
#include "tests/doubles/fake_gate_windows.h"
#include "tests/doubles/child_process.h"
#include "tests/doubles/fake_workspace.h"
#include "tests/doubles/scoped_environment.h"
#include "tests/doubles/temporary_directory.h"
#include "tests/integration/real_faces.h"
#include "tests/ui/gui_test.h"
#include "tests/harness/wait_for.h"
#include "tests/harness/x_client.h"
#include "tests/harness/x_session.h"
#include "ui/app/app_bridge.h"
#include "ui/protection/quick_gate_window.h"
#include "ui/support/qml_module.h"
#include "ui/support/qt_main_queue.h"

namespace nivora::testing {
namespace {

namespace fs = std::filesystem;

// The enrolled man: two photos of one recording shown for a second each, then his recorded blink
// clip from another recording, at 25 frames a second; the camera loops it.
fs::path makeCameraClip(const fs::path& file) {
  const fs::path person = facesDirectory() / "grid_s2";
  cv::VideoWriter writer;
  cv::Size size;
  const auto write = [&](const cv::Mat& image) {
    if (!writer.isOpened()) {
      size = image.size();
      writer.open(file.string(), cv::CAP_OPENCV_MJPEG, cv::VideoWriter::fourcc('M', 'J', 'P', 'G'), 25, size);
    }
    cv::Mat frame;
    cv::resize(image, frame, size);
    writer.write(frame);
  };
  for (const char* photo : {"open_pwij3p_f10.jpg", "open_pwij3p_f65.jpg"}) {
    const cv::Mat image = cv::imread((person / photo).string());
    if (image.empty()) throw std::runtime_error("cannot read " + (person / photo).string());
    for (int frame = 0; frame < 25; ++frame) write(image);
  }
  cv::VideoCapture blink((facesDirectory() / "video" / "grid_s2_swwp2s.mpg").string());
  cv::Mat frame;
  while (blink.read(frame)) write(frame);
  return file;
}

class NewUserWalk : public ::testing::Test {
 protected:
  void SetUp() override {
    takeQtWarnings();
    // The terminal is an installed application of this user's own.
    const fs::path applications = home.path() / "data" / "applications";
    fs::create_directories(applications);
    std::ofstream(applications / "xterm.desktop") << "[Desktop Entry]\nType=Application\nName=XTerm\nExec=xterm\n";
    ui::prepareEngine(engine);
  }
  void TearDown() override {
    view.reset();
    bridge.reset();
    model.reset();
    for (int turn = 0; turn < 10; ++turn) pump();
    EXPECT_EQ(takeQtWarnings(), QStringList()) << "Qt reported warnings";
  }

  static void pump() { QCoreApplication::processEvents(QEventLoop::AllEvents, 20); }
  static bool eventually(const std::function<bool()>& condition, std::chrono::seconds timeout = std::chrono::seconds(60)) {
    return waitFor(condition, timeout, pump);
  }
  QQuickItem* item(const char* name) const { return QmlTest::find(view->rootObject(), QString::fromLatin1(name)); }
  void click(QQuickItem* target) {
    ASSERT_TRUE(target);
    QTest::mouseClick(view.get(), Qt::LeftButton, {},
                      target->mapToScene(QPointF(target->width() / 2, target->height() / 2)).toPoint());
  }
  void click(const char* name) { click(item(name)); }

  TemporaryDirectory home;
  // The profile goes to the private file store of this home: no secret service is reachable.
  ScopedEnvironment dataHome{"XDG_DATA_HOME", (home.path() / "data").string()};
  // The only installed applications are this home's: the terminal is known by its own entry.
  ScopedEnvironment dataDirs{"XDG_DATA_DIRS", (home.path() / "system").string()};
  ScopedEnvironment configHome{"XDG_CONFIG_HOME", (home.path() / "config").string()};
  ScopedEnvironment bus{"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (home.path() / "no-bus").string()};
  QQmlEngine engine;
  std::shared_ptr<AppModel> model;
  std::unique_ptr<ui::AppBridge> bridge;
  std::unique_ptr<QQuickView> view;
};

TEST_F(NewUserWalk, EnrolProtectATerminalAndPassItsGate) {
  const auto mainQueue = ui::guiMainQueue();
  const auto clock = std::make_shared<SystemClock>();
  const auto engineShared = std::shared_ptr<FaceEngine>(realEngine());
  auto printing = std::make_shared<FeaturePrintService>(
      engineShared, std::make_shared<ThreadSerialQueue>(FeaturePrintService::queueLabel), mainQueue);
  FaceAnalyzerFactory makeAnalyzer = [engineShared, clock, mainQueue](Duration interval) -> std::shared_ptr<FaceAnalysis> {
    return std::make_shared<FaceAnalyzer>(interval, engineShared, clock,
                                          std::make_shared<ThreadSerialQueue>(FaceAnalyzer::queueLabel), mainQueue);
  };
  auto store = std::make_shared<FaceProfileStore>(
      FaceProfileStore::defaultService, FaceProfileStore::defaultAccount,
      std::make_shared<FeaturePrintService>(engineShared, std::make_shared<ThreadSerialQueue>(FeaturePrintService::queueLabel),
                                            mainQueue),
      std::make_shared<LinuxKeychain>());
  auto camera = CameraService::create(std::make_shared<OpenCvCaptureDevice>(makeCameraClip(home.path() / "camera.avi").string()),
                                      mainQueue, std::make_shared<ThreadSerialQueue>(CameraService::sessionQueueLabel),
                                      std::make_shared<ThreadSerialQueue>(CameraService::outputQueueLabel));
  auto preferences = std::make_shared<JsonPreferences>(JsonPreferences::defaultPath());
  // The desktop itself: the X server's active window, its clients and screens.
  auto connected = X11Workspace::connect(mainQueue, {});
  ASSERT_TRUE(connected.has_value()) << connected.error();
  std::shared_ptr<X11Workspace> workspace = *connected;
  auto layout = X11ScreenLayout::connect(std::nullopt);
  ASSERT_TRUE(layout.has_value()) << layout.error();
  std::shared_ptr<ScreenLayout> screens = std::move(*layout);
  auto program = std::make_shared<FakeProgram>("viv.ududuverozed.prototype");
  program->active = true;
  auto authentication = std::make_shared<PamSystemAuthentication>(mainQueue, nullptr);

  AppModelServices services;
  services.actionAuthorization = ProtectionActionAuthorization::create(
      mainQueue, ProtectionActionAuthorization::requirePassword(authentication),
      [](const AuthenticationError&, std::function<void()> dismissed) { dismissed(); });
  services.mainWindowPresenter = MainWindowPresenter::create(
      {mainQueue, [] { return true; }, [] {}, [program](auto handler) { return program->onDidBecomeActive(handler); }});
  services.camera = camera;
  services.featurePrintService = printing;
  services.preferences = preferences;
  services.applicationDirectory = std::make_shared<XdgApplicationDirectory>(XdgApplicationDirectory::Options{
      {home.path() / "data" / "applications"}, "", ""});
  services.loginItemService = std::make_shared<XdgAutostart>(XdgAutostart::defaultEntryFile(), std::nullopt);
  services.protection = ProtectionEnvironment{
      workspace, program, screens,
      ui::QuickGateWindowFactory::unlockGate(&engine, AppUnlockGateServices{camera, store, printing, makeAnalyzer,
                                                                            authentication, preferences, mainQueue, clock}),
      mainQueue, clock};
  model = AppModel::create(store, std::move(services));

  ui::FaceSessionFactory sessions;
  sessions.makeEnrollment = [=] { return EnrollmentViewModel::create(camera, store, printing, makeAnalyzer, clock); };
  sessions.makeUnlock = [=] {
    return UnlockViewModel::create(camera, store, printing, makeAnalyzer, UnlockViewModel::defaultPolicy(*preferences), clock);
  };
  bridge = std::make_unique<ui::AppBridge>(
      ui::AppBridgeServices{model, sessions, [](const std::string&) { return ApplicationIcon{"utilities-terminal"}; }, [] {}});
  view = std::make_unique<QQuickView>(&engine, nullptr);
  view->setResizeMode(QQuickView::SizeRootObjectToView);
  view->setInitialProperties({{"app", QVariant::fromValue(bridge.get())}});
  view->setSource(QUrl(QStringLiteral("qrc:/Nivora/app/ContentView.qml")));
  view->resize(1080, 720);
  view->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get(), 30000));

  // No profile: the home screen asks for one, and protection already runs.
  EXPECT_EQ(item("heroStatus")->property("text").toString(), "SETUP REQUIRED");
  ASSERT_TRUE(model->protectionController()->isMonitoring());

  // Enrolment from the recorded camera.
  click("heroPrimaryButton");
  ASSERT_TRUE(eventually([&] { return item("enrollmentDoneButton") && item("enrollmentDoneButton")->isVisible(); }))
      << "five samples taken; guidance " << (item("guidanceTitle") ? item("guidanceTitle")->property("text").toString().toStdString() : "")
      << ", samples " << (item("sampleCountText") ? item("sampleCountText")->property("text").toString().toStdString() : "");
  click("enrollmentDoneButton");
  ASSERT_TRUE(eventually([&] { return bridge->hasProfile(); }));
  EXPECT_EQ(item("heroStatus")->property("text").toString(), "FACE PROFILE READY");
  ASSERT_TRUE(eventually([&] { return !item("enrollmentView"); })) << "the sheet is gone";

  // The terminal is protected from the protected-apps screen, and protection switched on (a new
  // user's protection starts off).
  click("headerProtectedAppsButton");
  QQuickItem* terminalSwitch = nullptr;
  ASSERT_TRUE(eventually([&] {
    for (auto* row : QmlTest::findAll(view->rootObject(), "applicationRow")) {
      if (QmlTest::find(row, "applicationName")->property("text").toString() == "XTerm") {
        terminalSwitch = QmlTest::find(row, "applicationSwitch");
      }
    }
    return terminalSwitch != nullptr;
  }));
  pump();
  click(terminalSwitch);
  EXPECT_EQ(model->protectionSettings()->protectedBundleIdentifiers(), std::set<std::string>{"xterm"});
  ASSERT_FALSE(model->protectionSettings()->isEnabled());
  click("protectionSwitch");
  EXPECT_TRUE(model->protectionSettings()->isEnabled());
  click("settingsDoneButton");
  ASSERT_TRUE(eventually([&] { return !item("protectionSettingsView"); }));

  // A terminal starts and comes to the front: the gate covers it until the face check passes.
  ChildProcess::Options terminalOptions;
  terminalOptions.arguments = {"xterm", "-geometry", "80x24+40+40"};
  ChildProcess terminal(terminalOptions);
  const auto terminalProcess = static_cast<ProcessIdentifier>(terminal.pid());
  ASSERT_TRUE(eventually([&] { return model->protectionController()->gatedProcessIdentifier() == terminalProcess; }))
      << "the terminal is gated once it is the active window; frontmost: "
      << (workspace->frontmostApplication() ? workspace->frontmostApplication()->bundleIdentifier().value_or("(none)") + " " +
                                                  std::to_string(workspace->frontmostApplication()->processIdentifier())
                                            : "nothing")
      << ", terminal " << terminalProcess;
  EXPECT_EQ(model->protectionController()->gatedBundleIdentifier(), "xterm");
  EXPECT_TRUE(eventually([&] { return !model->protectionController()->isGateShown(); }))
      << "the face check on the recording releases the terminal";
  EXPECT_TRUE(model->protectionController()->authorizations().isAuthorized(ApplicationIdentity{"xterm", terminalProcess},
                                                                         clock->now()));
  EXPECT_FALSE(camera->hasFrameHandler()) << "the camera is free again";
  XClient user;
  EXPECT_TRUE(eventually([&] {
    return user.cardinalProperty(user.activeWindow(), "_NET_WM_PID", XCB_ATOM_CARDINAL) ==
           static_cast<std::uint32_t>(terminalProcess);
  })) << "the released terminal is the active window";
}

}  // namespace
}  // namespace nivora::testing
