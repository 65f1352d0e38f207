// The gate screen in the real gate panel on a private X server (Xvfb with openbox), presented by
// the protection controller: the system's authentication through the real PAM library
// (pam_wrapper with pam_matrix checking a password database of the test's own), answered by
// keys typed through the X server into the panel's password field; and the face check with the
// real face engine and the camera playing the recorded blink clip of an enrolled man. The
// password window and alert that guard weakening protection are exercised the same way.
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <pwd.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickItem>
#include <QScreen>
#include <QTest>
#include <fstream>

#include "camera/camera_service.h"
#include "platform/linux/opencv_capture_device.h"
#include "platform/linux/pam_system_authentication.h"
#include "protection/application_protection_controller.h"
#include "recognition/face_analyzer.h"
#include "recognition/feature_print_service.h"
#include "support/serial_queue.h"
#include "tests/doubles/fake_gate_windows.h"
#include "tests/doubles/fake_keychain.h"
#include "tests/doubles/fake_workspace.h"
#include "tests/doubles/memory_preferences.h"
#include "tests/doubles/temporary_directory.h"
#include "tests/integration/real_faces.h"
#include "tests/ui/gui_test.h"
#include "tests/harness/wait_for.h"
#include "tests/ui/recording_gate_windows.h"
#include "tests/harness/x_client.h"
#include "tests/harness/x_session.h"
#include "ui/protection/quick_gate_window.h"
#include "ui/protection/x11_panel_guard.h"
#include "ui/shared/authentication_alert.h"
#include "ui/shared/dialog_window.h"
#include "ui/shared/password_prompt_window.h"
#include "ui/shared/secret_text_field.h"
#include "ui/support/qml_module.h"
#include "ui/support/qt_main_queue.h"

namespace nivora::testing {
namespace {

namespace fs = std::filesystem;

// The gate's system authentication is expected to accept this password, while the
// weakening-protection window is expected to refuse it; it is written into the nivora-darodo
// password database below.
const std::string ownerPassword = "opensesame";
// Written into the nivora-darodo-password database; only the weakening-protection window is
// expected to accept it.
const std::string accountPassword = "letmein";
// Default timeout for eventually, long enough for the real face engine and PAM round trips on a
// slow X server.
constexpr auto deadline = std::chrono::seconds(30);

// Login name of the real user id, which pam_matrix compares against the user named in each
// database line; if there is no passwd entry the name is empty and each line starts with a colon.
std::string userName() {
  const passwd* entry = ::getpwuid(::getuid());
  return entry ? entry->pw_name : "";
}

// Fixture that runs the protection controller with real gate windows on the X server, while the
// workspace, program and screens are fakes: the terminal "xterm" with process 100 is protected,
// and another application with process 400 sits in front of it before the gate starts.
class GateScreenOnX : public ::testing::Test {
 protected:
  void SetUp() override {
    // Drains warnings left by earlier tests, so TearDown judges only this test's.
    takeQtWarnings();
    ASSERT_TRUE(x.isConnected());
    writePamServices();
    ui::prepareEngine(engine);
    // The gate's reason text is built from this display name; the first test expects "Open XTerm".
    gated->name = "XTerm";
    settings->setEnabled(true);
    settings->setProtected(true, "xterm");
    // One fake screen with the real primary screen's geometry and the pointer inside it, so the
    // gate covers the area Xvfb actually shows.
    screens->all = {Screen{"screen", screenFrame()}};
    screens->pointer = {10, 10};
    workspace->fileManager = "org.gnome.Nautilus";
  }
  void TearDown() override {
    // The controller goes first, and its windows with it; the pumping that follows lets deferred
    // deletions and their warnings happen before warnings are checked.
    controller.reset();
    for (int turn = 0; turn < 5; ++turn) pump();
    EXPECT_EQ(takeQtWarnings(), QStringList()) << "Qt reported warnings";
  }

  // The PAM services and password databases, written once for the whole test program (PAM keeps
  // what it read of a service).
  void writePamServices() {
    // Without the pam_wrapper preload, PAM would read the system's own services, so the test stops
    // here.
    const char* preload = std::getenv("LD_PRELOAD");
    ASSERT_TRUE(preload && std::string(preload).find("libpam_wrapper") != std::string::npos)
        << "run with LD_PRELOAD=libpam_wrapper.so";
    // Static, so the directory and the files in it outlive every test; later tests find pam.d
    // already present and only set the services path before returning.
    static const TemporaryDirectory directory;
    services = directory.path() / "pam.d";
    if (fs::exists(services)) return;
    ::setenv("PAM_WRAPPER", "1", 1);
    fs::create_directories(services);
    // The pam_matrix module comes from the pam_wrapper module directory given to the build.
    const std::string matrix = std::string(NIVORA_PAM_WRAPPER_MODULES) + "/pam_matrix.so";
    // Each service gets its own database, so a password right for one service fails on the other:
    // for user u the first database holds the line u:opensesame:nivora-darodo.
    for (const auto& [service, password] : {std::pair{"nivora-darodo", ownerPassword},
                                            std::pair{"nivora-darodo-password", accountPassword}}) {
      const fs::path database = directory.path() / (std::string(service) + ".passdb");
      std::ofstream(database) << userName() << ":" << password << ":" << service << "\n";
      // A service file with a single required auth line, so the result of pam_matrix is the whole
      // result.
      std::ofstream(services / service) << "auth required " << matrix << " passdb=" << database.string() << "\n";
    }
    ::setenv("PAM_WRAPPER_SERVICE_DIR", services.c_str(), 1);
  }
  // Authentication over the test's service directory, answering on the GUI main queue; the
  // weakening test passes the password window's prompter, and the gate passes none.
  std::shared_ptr<PamSystemAuthentication> pam(std::shared_ptr<PasswordPrompter> defaultPrompter = nullptr) {
    PamSystemAuthentication::Configuration configuration;
    configuration.serviceDirectories = {services};
    return std::make_shared<PamSystemAuthentication>(ui::guiMainQueue(), std::move(defaultPrompter), configuration);
  }

  // Handles pending Qt events for at most 20 ms; eventually calls it between checks.
  static void pump() { QCoreApplication::processEvents(QEventLoop::AllEvents, 20); }
  // Polls condition through waitFor, pumping the event loop between polls, and returns false once
  // timeout passes.
  bool eventually(const std::function<bool()>& condition,
                  std::chrono::milliseconds timeout = std::chrono::duration_cast<std::chrono::milliseconds>(deadline)) {
    return waitFor(condition, timeout, pump);
  }
  // The primary screen's geometry as a Rect, for example 0, 0, 1280, 1024 for a 1280×1024 Xvfb
  // screen.
  Rect screenFrame() const {
    const QRect geometry = QGuiApplication::primaryScreen()->geometry();
    return {double(geometry.x()), double(geometry.y()), double(geometry.width()), double(geometry.height())};
  }

  // Protection runs with the gate screen made of these services; the terminal comes to the front.
  void gateTheTerminal(const AppUnlockGateServices& gateServices) {
    // Recording wraps the real factory, so the test can reach the last gate window and the panel
    // guard.
    windows = std::make_shared<RecordingGateWindows>(ui::QuickGateWindowFactory::unlockGate(&engine, gateServices));
    controller = ApplicationProtectionController::create(
        settings, gateServices.camera,
        ProtectionEnvironment{workspace, program, screens, windows, ui::guiMainQueue(), clock});
    // The controller only watches activations after start, so the activations come after it; the
    // terminal is brought forward after the other application so that it is a change of the front
    // application.
    controller->start();
    workspace->activate(previous);
    workspace->activate(gated);
    // The gate counts as shown as soon as the terminal is activated, before any window is mapped.
    ASSERT_TRUE(controller->isGateShown());
    // The window's winId is its X window, so this waits until the X server itself maps it.
    ASSERT_TRUE(eventually([&] { return windows->last && x.isViewable(static_cast<xcb_window_t>(windows->last->winId())); }));
    // Keys typed through the X server go to the panel only once the guard holds the keyboard grab,
    // so every typing test waits for it.
    ASSERT_TRUE(eventually([&] { return windows->guard && windows->guard->isKeyboardGrabbed(); }));
  }
  // Null while no gate window or no QML root exists, so conditions polled during start-up stay
  // false rather than failing.
  QQuickItem* item(const char* name) const {
    if (!windows->last || !windows->last->rootObject()) return nullptr;
    return QmlTest::find(windows->last->rootObject(), name);
  }
  void click(const char* name) {
    // Clicks go through Qt's test events at the item's centre in scene coordinates, not through
    // the X server.
    auto* target = item(name);
    ASSERT_TRUE(target) << name;
    QTest::mouseClick(windows->last.data(), Qt::LeftButton, {},
                      target->mapToScene(QPointF(target->width() / 2, target->height() / 2)).toPoint());
  }
  // Keys pressed on the X server's keyboard.
  void type(const std::string& text) {
    // Each ASCII character is sent as the keysym of the same code; Latin-1 keysyms equal their
    // character codes.
    for (const char character : text) x.typeKey(static_cast<std::uint32_t>(character));
  }
  // The system's authentication is started from the gate and its password card waits for keys.
  void openPasswordCard() {
    click("gateSystemAuthenticationButton");
    // The card is ready only when its field has focus, is a SecretTextField and is editable;
    // typing any sooner would lose keys.
    ASSERT_TRUE(eventually([&] {
      auto* field = item("passwordPromptField");
      return field && item("gatePromptLayer")->isVisible() && field->hasActiveFocus() &&
             qobject_cast<ui::SecretTextField*>(field) && !field->property("readOnly").toBool();
    })) << "the password card is asked for the password";
  }
  // Authorization for the terminal's identity (process 100) at the current time; true only once
  // the gate has released it.
  bool released() const { return controller->authorizations().isAuthorized(ApplicationIdentity{"xterm", 100}, clock->now()); }

  // The test's own connection to the X server, used to type keys and to check mapping and keyboard
  // grabs.
  XClient x;
  fs::path services;
  QQmlEngine engine;
  std::shared_ptr<SystemClock> clock = std::make_shared<SystemClock>();
  std::shared_ptr<FakeWorkspace> workspace = std::make_shared<FakeWorkspace>();
  std::shared_ptr<FakeProgram> program = std::make_shared<FakeProgram>("viv.ududuverozed.prototype");
  std::shared_ptr<FakeScreens> screens = std::make_shared<FakeScreens>();
  // Members are initialised in declaration order, so workspace already exists when these two
  // launches run.
  FakeApp previous = workspace->launch("org.gnome.Nautilus", 400);
  FakeApp gated = workspace->launch("xterm", 100);
  std::shared_ptr<AppProtectionSettings> settings =
      std::make_shared<AppProtectionSettings>(std::make_shared<MemoryPreferences>());
  std::shared_ptr<RecordingGateWindows> windows;
  std::shared_ptr<ApplicationProtectionController> controller;
};

// The system's authentication from the gate, with a camera that shows nothing.
class GatePassword : public GateScreenOnX {
 protected:
  void SetUp() override {
    GateScreenOnX::SetUp();
    auto store = std::make_shared<FaceProfileStore>(
        FaceProfileStore::defaultService, FaceProfileStore::defaultAccount,
        std::make_shared<FeaturePrintService>(realEngine(),
                                              std::make_shared<ThreadSerialQueue>(FeaturePrintService::queueLabel),
                                              ui::guiMainQueue()),
        std::make_shared<FakeKeychain>());
    // A profile, so that the face check runs (and can be seen to start over).
    ASSERT_TRUE(store->save(std::vector<FeaturePrint>(5, FeaturePrint(std::vector<float>(128, 0.1f)))));
    // The gate services take the fake camera, the saved profile and PAM without a default
    // prompter; the gate's own password card answers the prompts.
    gateTheTerminal(AppUnlockGateServices{camera, store, std::make_shared<FakeFeaturePrintingStandIn>(),
                                          [](Duration) { return std::make_shared<FakeAnalysisStandIn>(); }, pam(),
                                          std::make_shared<MemoryPreferences>(), ui::guiMainQueue(), clock});
  }

  // Nothing is analysed: the face check never gets a frame in these tests.
  class FakeAnalysisStandIn final : public FaceAnalysis {
   public:
    // Never calls its completion, so no frame is ever analysed.
    void analyze(const CameraFrame&, std::function<void(AnalyzedFace)>) override {}
  };
  class FakeFeaturePrintingStandIn final : public FeaturePrinting {
   public:
    // Neither method calls its completion, so no print or distance ever comes back.
    void makeFeaturePrintAsync(Image, FeaturePrintCompletion) override {}
    void distancesAsync(Image, std::vector<FeaturePrint>, DistancesCompletion) override {}
  };

  // Counts starts and reports whether a frame handler is attached, which shows the face check
  // stopping and starting over.
  std::shared_ptr<FakeCamera> camera = std::make_shared<FakeCamera>();
};

TEST_F(GatePassword, TheRightPasswordReleasesTheApplicationAndThePanelGoes) {
  openPasswordCard();
  EXPECT_EQ(item("passwordPromptReason")->property("text").toString(), "Open XTerm");
  EXPECT_EQ(item("passwordPromptQuestion")->property("text").toString(), "Password:");
  // The face check stops its camera while the password card is up.
  EXPECT_FALSE(camera->hasFrameHandler()) << "the camera is released while the prompt shows";
  type(ownerPassword);
  x.typeKey(XK_Return);
  EXPECT_TRUE(eventually([&] { return !controller->isGateShown(); })) << "the gate ends";
  EXPECT_TRUE(released());
  EXPECT_TRUE(eventually([&] { return windows->last.isNull(); })) << "the panel is released";
  // Another client can grab the keyboard only once the panel guard has given up its grab; a
  // successful grab is released at once so that later tests are not blocked.
  EXPECT_TRUE(eventually([&] {
    const auto status = x.grabKeyboard();
    if (status == XCB_GRAB_STATUS_SUCCESS) x.ungrabKeyboard();
    return status == XCB_GRAB_STATUS_SUCCESS;
  })) << "the keyboard is free again";
}

TEST_F(GatePassword, AWrongPasswordShowsTheErrorAndKeepsTheGate) {
  openPasswordCard();
  // Taken after the card opened, when the camera has stopped, so the restart after the failure is
  // exactly one more start.
  const int startsBefore = camera->startCount;
  type("nottheone");
  x.typeKey(XK_Return);
  ASSERT_TRUE(eventually([&] {
    auto* error = item("gateSystemAuthenticationError");
    return error && error->isVisible() && !item("gatePromptLayer")->isVisible();
  })) << "the card goes and the error shows";
  EXPECT_EQ(item("gateSystemAuthenticationErrorText")->property("text").toString(), "Authentication failed.");
  EXPECT_TRUE(controller->isGateShown());
  EXPECT_FALSE(released());
  EXPECT_TRUE(camera->hasFrameHandler()) << "face verification starts over";
  EXPECT_EQ(camera->startCount, startsBefore + 1);

  // And the next attempt with the right password goes through.
  openPasswordCard();
  // Opening a new card hides the earlier failure message.
  EXPECT_FALSE(item("gateSystemAuthenticationError")->isVisible()) << "the new attempt clears the error";
  type(ownerPassword);
  x.typeKey(XK_Return);
  EXPECT_TRUE(eventually([&] { return !controller->isGateShown(); }));
  EXPECT_TRUE(released());
}

TEST_F(GatePassword, CancelReturnsToTheFaceCheckWithoutAnError) {
  // Both ways of cancelling run in one gate; each pass opens a new card from the gate's button.
  for (const bool byEscape : {true, false}) {
    SCOPED_TRACE(byEscape ? "Escape" : "Return to locked app");
    openPasswordCard();
    const int startsBefore = camera->startCount;
    type("abc");
    if (byEscape) {
      x.typeKey(XK_Escape);
    } else {
      click("passwordPromptCancel");
    }
    // After a cancel the card hides and the face check takes the camera again, with no error
    // shown.
    ASSERT_TRUE(eventually([&] { return !item("gatePromptLayer")->isVisible() && camera->hasFrameHandler(); }));
    EXPECT_EQ(camera->startCount, startsBefore + 1) << "face verification starts over";
    EXPECT_FALSE(item("gateSystemAuthenticationError")->isVisible());
    EXPECT_TRUE(item("gateSystemAuthenticationButton")->isEnabled());
    EXPECT_TRUE(controller->isGateShown()) << "cancelling the card does not leave the gate";
  }
  // Escape once the card is gone leaves the gate.
  x.typeKey(XK_Escape);
  EXPECT_TRUE(eventually([&] { return !controller->isGateShown(); }));
  EXPECT_FALSE(released());
  const auto& requests = *workspace->requests;
  EXPECT_NE(std::find(requests.begin(), requests.end(), "hide xterm 100"), requests.end());
}

// The face check with the real engine and the camera playing the blink clip.
TEST_F(GateScreenOnX, TheEnrolledFaceBlinkingReleasesTheApplicationAndThePanelGoes) {
  // Uses the real face engine for both enrolment and the gate, and the camera plays the recorded
  // clip.
  const auto faces = facesDirectory();
  const auto engineForFaces = realEngine();
  auto printing = std::make_shared<FeaturePrintService>(
      engineForFaces, std::make_shared<ThreadSerialQueue>(FeaturePrintService::queueLabel), ui::guiMainQueue());
  // Each analyzer gets its own serial queue and reports on the GUI main queue; the fixture's clock
  // is reached through this.
  const FaceAnalyzerFactory makeAnalyzer = [engineForFaces, this](Duration interval) -> std::shared_ptr<FaceAnalysis> {
    return std::make_shared<FaceAnalyzer>(interval, engineForFaces, clock,
                                          std::make_shared<ThreadSerialQueue>(FaceAnalyzer::queueLabel),
                                          ui::guiMainQueue());
  };

  // The profile: five feature prints from photos of the man in another recording than the clip.
  auto store = std::make_shared<FaceProfileStore>(FaceProfileStore::defaultService, FaceProfileStore::defaultAccount,
                                                  printing, std::make_shared<FakeKeychain>());
  std::vector<FeaturePrint> prints;
  // The enrolment analyzer is built with an interval of zero.
  auto enrolment = makeAnalyzer(Duration::zero());
  // Even samples use frame f10 and odd ones f65, so samples 0, 2 and 4 share one photo and 1 and 3
  // the other.
  for (int sample = 0; sample < 5; ++sample) {
    std::optional<AnalyzedFace> face;
    enrolment->analyze(CameraFrame{facePhoto(sample % 2 ? "grid_s2/open_pwij3p_f65.jpg" : "grid_s2/open_pwij3p_f10.jpg"),
                                   clock->now()},
                       [&](AnalyzedFace answer) { face = std::move(answer); });
    // The analysis answers on the main queue, so the loop is pumped until the answer arrives.
    ASSERT_TRUE(eventually([&] { return face.has_value(); }));
    ASSERT_TRUE(face->crop);
    // Prints are made directly from each analysed crop; saving five matches the profile size used
    // by the password tests.
    auto print = printing->makeFeaturePrint(*face->crop);
    ASSERT_TRUE(print);
    prints.push_back(*print);
  }
  ASSERT_TRUE(store->save(prints));

  // The camera plays the blink clip file through OpenCV capture, with separate session and output
  // queues.
  auto camera = CameraService::create(
      std::make_shared<OpenCvCaptureDevice>((faces / "video" / "grid_s2_swwp2s.mpg").string()), ui::guiMainQueue(),
      std::make_shared<ThreadSerialQueue>(CameraService::sessionQueueLabel),
      std::make_shared<ThreadSerialQueue>(CameraService::outputQueueLabel));
  gateTheTerminal(AppUnlockGateServices{camera, store, printing, makeAnalyzer, pam(),
                                        std::make_shared<MemoryPreferences>(), ui::guiMainQueue(), clock});
  // Every wording the status shows, as it changes (a state can pass between two looks).
  auto* detail = item("gateStatusText");
  ASSERT_TRUE(detail);
  // The text already shown is taken first, since the spy records only later changes.
  std::vector<QString> details{detail->property("text").toString()};
  QSignalSpy changes(detail, SIGNAL(textChanged(QString)));
  ASSERT_TRUE(eventually([&] { return !controller->isGateShown(); })) << "the face check released the application";
  // A status that changes twice between two polls is still caught through the recorded signals.
  for (const auto& change : changes) details.push_back(change.at(0).toString());
  EXPECT_TRUE(released());
  EXPECT_NE(std::find(details.begin(), details.end(), "Identity located · hold still"), details.end());
  EXPECT_NE(std::find(details.begin(), details.end(), "Now close both eyes"), details.end());
  EXPECT_TRUE(eventually([&] { return windows->last.isNull(); })) << "the panel is released";
  // After release the face check lets go of the camera.
  EXPECT_TRUE(eventually([&] { return !camera->hasFrameHandler(); }));
}

// The account password before protection is weakened: the small window and the alert.
TEST_F(GateScreenOnX, WeakeningProtectionAsksForTheAccountPasswordInItsWindow) {
  // The password window and alert are used outside any gate; they share the fixture's QML engine.
  ui::PasswordPromptWindow prompt(&engine);
  ui::AuthenticationAlertPresenter alerts(&engine);
  // Weakening needs the password through PAM with the window's prompter, and failures are reported
  // through the alert presenter.
  auto authorization = ProtectionActionAuthorization::create(
      ui::guiMainQueue(), ProtectionActionAuthorization::requirePassword(pam(prompt.prompter())), alerts.reportError());

  struct Case {
    std::string typed;
    bool allowed;
  };
  // Only the account password is allowed; the owner's password belongs to the other service's
  // database and fails like any wrong one.
  for (const auto& c : {Case{accountPassword, true}, Case{"wrong", false}, Case{ownerPassword, false}}) {
    SCOPED_TRACE(c.typed);
    std::optional<bool> allowed;
    // The answer arrives asynchronously, so it stays empty until the callback runs.
    authorization->request(ProtectionActionAuthorization::pauseReason, [&](bool answer) { allowed = answer; });
    ASSERT_TRUE(eventually([&] {
      auto* window = prompt.window();
      auto* field = window ? QmlTest::find(window->rootObject(), "passwordPromptField") : nullptr;
      return window && window->isExposed() && field && field->hasActiveFocus();
    })) << "the window asks";
    EXPECT_EQ(QmlTest::find(prompt.window()->rootObject(), "passwordPromptReason")->property("text").toString(),
              "Pause app protection");
    type(c.typed);
    x.typeKey(XK_Return);
    if (c.allowed) {
      ASSERT_TRUE(eventually([&] { return allowed.has_value(); }));
      EXPECT_TRUE(*allowed);
      EXPECT_FALSE(alerts.window());
    } else {
      // On refusal the alert shows first and the answer is held back until the alert is dismissed
      // with Return.
      ASSERT_TRUE(eventually([&] { return alerts.window() && alerts.window()->isActive(); })) << "the alert shows";
      EXPECT_EQ(QmlTest::find(alerts.window()->rootObject(), "authenticationAlertMessage")->property("text").toString(),
                "Nivora kept protection unchanged. Authentication failed.");
      EXPECT_FALSE(allowed.has_value()) << "no answer before the alert is dismissed";
      x.typeKey(XK_Return);
      ASSERT_TRUE(eventually([&] { return allowed.has_value(); }));
      EXPECT_FALSE(*allowed);
    }
    // In every case the password window hides before the next request, so each request shows a new
    // prompt.
    EXPECT_TRUE(eventually([&] { return !prompt.window()->isVisible(); })) << "the window goes";
  }

  // Cancelling is silent.
  std::optional<bool> allowed;
  // Escape cancels: the answer is false and no alert shows.
  authorization->request(ProtectionActionAuthorization::quitReason, [&](bool answer) { allowed = answer; });
  ASSERT_TRUE(eventually([&] { return prompt.window()->isExposed(); }));
  ASSERT_TRUE(eventually([&] { return QmlTest::find(prompt.window()->rootObject(), "passwordPromptField")->hasActiveFocus(); }));
  x.typeKey(XK_Escape);
  ASSERT_TRUE(eventually([&] { return allowed.has_value(); }));
  EXPECT_FALSE(*allowed);
  EXPECT_FALSE(alerts.window());
}

}  // namespace
}  // namespace nivora::testing
