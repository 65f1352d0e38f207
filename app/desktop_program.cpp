#include "app/desktop_program.h"

#include <sys/socket.h>
#include <unistd.h>

#include <QApplication>
#include <QTimer>
#include <QEventLoop>
#include <QMessageBox>
#include <QQmlEngine>
#include <QSocketNotifier>
#include <csignal>
#include <ostream>

#include "app/app_delegate.h"
#include "app/app_model.h"
#include "app/face_services.h"
#include "app/menu_bar_menu.h"
#include "darodo/app_unlock_gate_view_model.h"
#include "platform/linux/json_preferences.h"
#include "platform/linux/opencv_capture_device.h"
#include "platform/linux/pam_system_authentication.h"
#include "platform/linux/x11_screen_layout.h"
#include "platform/linux/x11_workspace.h"
#include "platform/linux/xdg_application_directory.h"
#include "platform/linux/xdg_autostart.h"
#include "platform/linux/xdg_paths.h"
#include "ui/app/app_bridge.h"
#include "ui/app/main_window_host.h"
#include "ui/app/qt_program_application.h"
#include "ui/app/single_instance.h"
#include "ui/app/tray_menu.h"
#include "ui/protection/quick_gate_window.h"
#include "ui/shared/authentication_alert.h"
#include "ui/shared/password_prompt_window.h"
#include "ui/support/qml_module.h"
#include "ui/support/qml_services.h"

namespace nivora {

namespace {

const char* const programName = "Nivora Darodo";

// Tells the user why the program cannot run: on the terminal and in a dialog, since a program
// started from the desktop's menu has no terminal.
int refuseToStart(cli::Streams streams, const std::string& problem) {
  streams.err << "nivora-darodo: " << problem << "\n";
  QMessageBox box(QMessageBox::Critical, QString::fromUtf8(programName),
                  QStringLiteral("Nivora Darodo cannot start."), QMessageBox::Ok);
  box.setInformativeText(QString::fromStdString(problem));
  box.exec();
  return cli::failure;
}

// SIGTERM and SIGINT end the program in order (gated applications given back): the system or the
// user's own process tools are ending it, which no password could prevent.
int terminationPipe[2] = {-1, -1};

void onTerminationSignal(int) {
  const char byte = 1;
  [[maybe_unused]] const auto written = ::write(terminationPipe[1], &byte, 1);
}

void watchTerminationSignals(ui::QtProgramApplication& program) {
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, terminationPipe) != 0) return;
  auto* notifier = new QSocketNotifier(terminationPipe[0], QSocketNotifier::Read, &program);
  QObject::connect(notifier, &QSocketNotifier::activated, &program, [&program] {
    char byte = 0;
    [[maybe_unused]] const auto read = ::read(terminationPipe[0], &byte, 1);
    program.terminateNow();
  });
  struct sigaction action{};
  action.sa_handler = onTerminationSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  ::sigaction(SIGTERM, &action, nullptr);
  ::sigaction(SIGINT, &action, nullptr);
}

}  // namespace

int runDesktopProgram(int argc, char** argv, cli::Streams streams) {
  // The workspace, the gate panel's keyboard grab and the screens are X11's (also under XWayland).
  if (qEnvironmentVariableIsEmpty("DISPLAY")) {
    streams.err << "nivora-darodo: no X11 display (DISPLAY is not set); the desktop program runs in an X11 "
                   "session.\n";
    return cli::failure;
  }
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "xcb");
  QApplication application(argc, argv);
  QApplication::setApplicationName(QString::fromUtf8(programName));
  QApplication::setApplicationDisplayName(QString::fromUtf8(programName));
  QGuiApplication::setDesktopFileName(QString::fromUtf8(xdg::programIdentifier.data(),
                                                        static_cast<int>(xdg::programIdentifier.size())));

  // One program per user: a second start brings the running one's window forward.
  auto showRequested = std::make_shared<std::function<void()>>();
  std::unique_ptr<ui::SingleInstance> instance;
  if (const auto path = ui::SingleInstance::defaultSocketPath()) {
    auto claimed = ui::SingleInstance::claim(*path, [showRequested] {
      if (*showRequested) (*showRequested)();
    });
    if (!claimed) return refuseToStart(streams, claimed.error());
    if (claimed->first == ui::SingleInstance::Outcome::forwarded) {
      streams.out << "Nivora Darodo is already running; its window was brought forward.\n";
      return cli::success;
    }
    instance = std::move(claimed->second);
  } else {
    streams.err << "nivora-darodo: " << path.error() << "; a second start will not find this one.\n";
  }

  // Filled once the face engine runs; the program ends only once all of it has let go.
  std::vector<std::weak_ptr<void>> workers;
  int code = cli::failure;
  {
    const auto mainQueue = ui::guiMainQueue();
    const auto clock = std::make_shared<SystemClock>();

    // Without the face model there is no face check to offer: the program refuses to start rather
    // than protect with a gate that can never recognise anyone.
    auto face = loadFaceServices(mainQueue, clock);
    if (!face) return refuseToStart(streams, face.error() + " Reinstall the program to restore its face model.");

    auto workspace = X11Workspace::connect(mainQueue, {});
    if (!workspace) return refuseToStart(streams, "this desktop is not an X11 session: " + workspace.error());
    auto screens = X11ScreenLayout::connect(std::nullopt);
    if (!screens) return refuseToStart(streams, "the screens cannot be read: " + screens.error());

    QQmlEngine engine;
    ui::prepareEngine(engine);

    auto program = std::make_shared<ui::QtProgramApplication>(std::string(xdg::programIdentifier));
    watchTerminationSignals(*program);

    // The account password is asked in the program's own small window; failures other than a
    // cancellation are shown in its alert.
    ui::PasswordPromptWindow passwordWindow(&engine);
    ui::AuthenticationAlertPresenter alerts(&engine);
    auto authentication = std::make_shared<PamSystemAuthentication>(mainQueue, passwordWindow.prompter());
    auto authorization = ProtectionActionAuthorization::create(
        mainQueue, ProtectionActionAuthorization::requirePassword(authentication), alerts.reportError());

    auto presenter = MainWindowPresenter::create(
        {mainQueue, [program] { return program->isActive(); }, [program] { program->activateIgnoringOtherApps(); },
         [program](std::function<void()> handler) { return program->onDidBecomeActive(std::move(handler)); }});

    auto camera = makeCameraService(CameraSource::fromEnvironment(), mainQueue);
    auto preferences = std::make_shared<JsonPreferences>(JsonPreferences::defaultPath());
    auto store = makeFaceProfileStore(face->engine, mainQueue);

    AppModelServices services;
    services.actionAuthorization = authorization;
    services.mainWindowPresenter = presenter;
    services.camera = camera;
    services.featurePrintService = face->featurePrintService;
    services.preferences = preferences;
    services.applicationDirectory =
        std::make_shared<XdgApplicationDirectory>(XdgApplicationDirectory::optionsFromEnvironment());
    services.loginItemService = std::make_shared<XdgAutostart>(XdgAutostart::forThisProgram());
    services.protection = ProtectionEnvironment{
        *workspace,
        program,
        std::shared_ptr<ScreenLayout>(std::move(*screens)),
        ui::QuickGateWindowFactory::unlockGate(
            &engine, AppUnlockGateServices{camera, store, face->featurePrintService, face->makeAnalyzer, authentication,
                                           preferences, mainQueue, clock}),
        mainQueue,
        clock};
    // Protection starts here, before any window exists.
    const auto model = AppModel::create(store, std::move(services));

    auto delegate = std::make_shared<NivoraAppDelegate>(authorization, program);
    program->setShouldTerminate([delegate] { return delegate->applicationShouldTerminate(); });

    ui::FaceSessionFactory sessions;
    sessions.makeEnrollment = [camera, store, face = *face, clock] {
      return EnrollmentViewModel::create(camera, store, face.featurePrintService, face.makeAnalyzer, clock);
    };
    sessions.makeUnlock = [camera, store, face = *face, clock, preferences] {
      return UnlockViewModel::create(camera, store, face.featurePrintService, face.makeAnalyzer,
                                     UnlockViewModel::defaultPolicy(*preferences), clock);
    };
    std::shared_ptr<Workspace> desktop = *workspace;
    ui::AppBridge bridge({model, sessions, [desktop](const std::string& path) { return desktop->iconForFile(path); },
                          [program] { program->terminate(); }});

    ui::MainWindowHost host(&engine, &bridge, presenter);
    program->setActivate([&host] { host.activate(); });
    *showRequested = [presenter, open = host.openScene()] { presenter->show(open); };

    auto menu = std::make_shared<MenuBarMenu>(model, program, host.openScene());
    ui::TrayMenu tray(menu, mainQueue);
    const bool hasTray = ui::TrayMenu::isTrayAvailable();
    tray.show();
    if (!hasTray) {
      streams.err << "nivora-darodo: this desktop shows no tray icons; the window stays reachable by starting "
                     "the program again.\n";
    }
    // The window opens at launch without a profile, and on desktops without a tray.
    if (!model->hasProfile().get() || !hasTray) presenter->show(host.openScene());

    workers = face->workers();
    workers.push_back(camera);
    code = QApplication::exec();
    *showRequested = nullptr;
  }
  // Work still queued for the face engine's threads finishes, and lets go of them on this thread,
  // before the process exits: a thread still in the engine at exit hangs or crashes it.
  QEventLoop waiting;
  QTimer tick;
  QObject::connect(&tick, &QTimer::timeout, &waiting, [&] {
    if (allReleased(workers)) waiting.quit();
  });
  QTimer::singleShot(std::chrono::seconds(30), &waiting, &QEventLoop::quit);
  tick.start(std::chrono::milliseconds(20));
  if (!allReleased(workers)) waiting.exec();
  return code;
}

}  // namespace nivora
