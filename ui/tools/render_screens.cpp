// Renders the program's main screens and components to PNG files, for review and for the README.
// Usage: nivora-render-screens <folder>   (needs a display; scripts/render-screens provides one)
#include <QDir>
#include <QEventLoop>
#include <QGuiApplication>
#include <QImage>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTimer>
#include <cstdio>
#include <functional>
#include <memory>

#include "ui/protection/app_unlock_gate_bridge.h"
#include "ui/protection/quick_gate_window.h"
#include "ui/shared/authentication_alert.h"
#include "ui/shared/password_prompt_bridge.h"
#include "ui/support/qml_module.h"
#include "ui/tools/gate_screen_states.h"

namespace {

// One picture: the file name in the output folder, the QML to load, and the properties set on its
// root as it is created.
struct Shot {
  const char* file;
  QString source;
  // Empty: the size the screen asks for.
  QSize size;
  QVariantMap properties;
  // Brings the shown screen into the state to draw.
  std::function<void(QQuickView&)> prepare;
};

// Waits until the view has swapped the given number of frames, or until 10 seconds pass, and
// returns whether every frame came.
bool waitForFrames(QQuickView& view, int frames) {
  int swapped = 0;
  QEventLoop loop;
  QTimer deadline;
  deadline.setSingleShot(true);
  QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
  // After each swap below the count, update asks for another frame, because a still scene would
  // not draw again by itself.
  auto connection = QObject::connect(&view, &QQuickWindow::frameSwapped, [&] {
    if (++swapped >= frames) loop.quit();
    else view.update();
  });
  deadline.start(10000);
  view.update();
  // Blocks in a nested loop until the frame handler or the deadline quits it.
  loop.exec();
  // The connection is dropped before returning because its lambda refers to locals of this call.
  QObject::disconnect(connection);
  return swapped >= frames;
}

// Loads one shot into a new view on the shared engine, shows it, lets it draw and saves the
// window's picture; each failure is printed to stderr and returns false.
bool render(QQmlEngine& engine, const Shot& shot, const QDir& folder) {
  QQuickView view(&engine, nullptr);
  view.setColor(Qt::black);
  view.setResizeMode(QQuickView::SizeRootObjectToView);
  view.setInitialProperties(shot.properties);
  view.setSource(QUrl(shot.source));
  // A QML error leaves the view not Ready; its errors are printed and no picture is taken.
  if (view.status() != QQuickView::Ready) {
    for (const auto& error : view.errors()) std::fprintf(stderr, "%s\n", qPrintable(error.toString()));
    return false;
  }
  const QQuickItem* root = view.rootObject();
  // Example: an empty size and a root with an implicit size of 399.6 x 240.2 give a 400 x 240
  // window.
  view.resize(shot.size.isEmpty() ? QSize(qRound(root->implicitWidth()), qRound(root->implicitHeight())) : shot.size);
  view.show();
  // prepare runs after show, so the scene plays in a window that is already on screen.
  if (shot.prepare) shot.prepare(view);
  // Waiting for four swapped frames gives the changes made by prepare time to be drawn before the
  // grab.
  if (!waitForFrames(view, 4)) {
    std::fprintf(stderr, "%s: the window did not draw\n", shot.file);
    return false;
  }
  const QImage image = view.grabWindow();
  const QString path = folder.filePath(QString::fromLatin1(shot.file));
  if (!image.save(path)) {
    std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    return false;
  }
  std::printf("%s\n", qPrintable(path));
  return true;
}

// A gate screen in one of its states, with the objects it binds to.
struct GateShot {
  // states is declared before bridge, so it is built first and its content and services exist when
  // the bridge takes them.
  explicit GateShot(nivora::ui::tools::GateScreenStates::Scene scene)
      : states(scene), bridge(std::make_unique<nivora::ui::AppUnlockGateBridge>(states.content(), states.services())) {}
  // The gate screen at 1280 x 800 with its gate property bound to this bridge; prepare plays the
  // scene on the bridge's model. The lambda captures this, so the GateShot must outlive the shot
  // it returns.
  Shot shot(const char* file) {
    return {file, nivora::ui::QuickGateWindowFactory::unlockGateComponent().toString(), {1280, 800},
            {{"gate", QVariant::fromValue(bridge.get())}},
            [this](QQuickView& view) { states.play(view, bridge->model()); }};
  }
  nivora::ui::tools::GateScreenStates states;
  std::unique_ptr<nivora::ui::AppUnlockGateBridge> bridge;
};

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication application(argc, argv);
  // The application is created before the check so that it can remove Qt's own options from argc
  // and argv first.
  if (argc != 2) {
    std::fprintf(stderr, "usage: nivora-render-screens <folder>\n");
    return 2;
  }
  QDir folder(QString::fromLocal8Bit(argv[1]));
  // mkpath(".") creates the folder with its parents and also succeeds when the folder already
  // exists.
  if (!folder.mkpath(QStringLiteral("."))) {
    std::fprintf(stderr, "cannot create %s\n", argv[1]);
    return 1;
  }

  QQmlEngine engine;
  // Still pictures: every animation at its end.
  nivora::ui::QmlServices services;
  services.reduceMotion = nivora::ui::ReduceMotionSetting::fixed(true);
  // The services left empty here are filled with the system's.
  nivora::ui::prepareEngine(engine, services);

  using Scene = nivora::ui::tools::GateScreenStates::Scene;
  // Each GateShot owns its scripted parts and bridge, and these stay alive until the loop below
  // has rendered every shot.
  GateShot looking(Scene::lookingForFace);
  GateShot blink(Scene::blink);
  GateShot notRecognized(Scene::notRecognized);
  GateShot password(Scene::passwordField);
  GateShot error(Scene::authenticationError);

  // The password window that guards weakening protection, and its alert.
  auto prompt = std::make_shared<nivora::PasswordPromptModel>();
  // The prompt is asked once so the dialog has a question to show; the reply is ignored.
  prompt->ask({"pause app protection", "Password: ", "Cancel", false}, [](std::optional<nivora::SecretText>) {});
  nivora::ui::PasswordPromptBridge promptBridge(prompt);
  nivora::ui::AuthenticationAlert alert(
      QString::fromUtf8(nivora::ProtectionActionAuthorization::alertTitle),
      QString::fromUtf8(nivora::ProtectionActionAuthorization::alertMessagePrefix) + QStringLiteral("Authentication failed."),
      QString::fromUtf8(nivora::ProtectionActionAuthorization::alertButton), [] {});

  const Shot shots[] = {
      {"design-system.png", "qrc:/Nivora/shared/DesignSystemSampler.qml", {1040, 700}, {}, {}},
      {"camera-notch.png", "qrc:/nivora/tools/NotchStates.qml", {1040, 700}, {}, {}},
      {"camera-permission-request.png", "qrc:/Nivora/camera/CameraPermissionView.qml", {1040, 700},
       {{"permission", 0}}, {}},
      {"camera-permission-settings.png", "qrc:/Nivora/camera/CameraPermissionView.qml", {1040, 700},
       {{"permission", 2}}, {}},
      looking.shot("gate-looking.png"),
      blink.shot("gate-blink.png"),
      notRecognized.shot("gate-not-recognized.png"),
      password.shot("gate-password.png"),
      error.shot("gate-error.png"),
      {"password-prompt.png", "qrc:/Nivora/shared/PasswordPromptDialog.qml", {},
       {{"prompt", QVariant::fromValue(&promptBridge)}}, {}},
      {"authentication-alert.png", "qrc:/Nivora/shared/AuthenticationAlertView.qml", {},
       {{"model", QVariant::fromValue(&alert)}}, {}},
  };
  bool ok = true;
  // render is called before && ok, so one failed shot does not stop the later ones, and ok stays
  // false once any shot fails.
  for (const auto& shot : shots) ok = render(engine, shot, folder) && ok;
  return ok ? 0 : 1;
}
