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
#include <memory>

#include "ui/protection/gate_screen_bridge.h"
#include "ui/protection/quick_gate_window.h"
#include "ui/support/qml_module.h"

namespace {

struct Shot {
  const char* file;
  QString source;
  QSize size;
  QVariantMap properties;
};

bool waitForFrames(QQuickView& view, int frames) {
  int swapped = 0;
  QEventLoop loop;
  QTimer deadline;
  deadline.setSingleShot(true);
  QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
  auto connection = QObject::connect(&view, &QQuickWindow::frameSwapped, [&] {
    if (++swapped >= frames) loop.quit();
    else view.update();
  });
  deadline.start(10000);
  view.update();
  loop.exec();
  QObject::disconnect(connection);
  return swapped >= frames;
}

bool render(QQmlEngine& engine, const Shot& shot, const QDir& folder) {
  QQuickView view(&engine, nullptr);
  view.setColor(Qt::black);
  view.setResizeMode(QQuickView::SizeRootObjectToView);
  view.setInitialProperties(shot.properties);
  view.setSource(QUrl(shot.source));
  if (view.status() != QQuickView::Ready) {
    for (const auto& error : view.errors()) std::fprintf(stderr, "%s\n", qPrintable(error.toString()));
    return false;
  }
  view.resize(shot.size);
  view.show();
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

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication application(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: nivora-render-screens <folder>\n");
    return 2;
  }
  QDir folder(QString::fromLocal8Bit(argv[1]));
  if (!folder.mkpath(QStringLiteral("."))) {
    std::fprintf(stderr, "cannot create %s\n", argv[1]);
    return 1;
  }

  QQmlEngine engine;
  // Still pictures: every animation at its end.
  nivora::ui::QmlServices services;
  services.reduceMotion = nivora::ui::ReduceMotionSetting::fixed(true);
  nivora::ui::prepareEngine(engine, services);

  nivora::GateScreenContent content;
  content.applicationName = "Terminal";
  content.applicationIcon = nivora::ApplicationIcon{"utilities-terminal"};
  auto gate = std::make_unique<nivora::ui::GateScreenBridge>(content);

  const Shot shots[] = {
      {"design-system.png", "qrc:/Nivora/shared/DesignSystemSampler.qml", {1040, 700}, {}},
      {"camera-notch.png", "qrc:/nivora/tools/NotchStates.qml", {1040, 700}, {}},
      {"camera-permission-request.png", "qrc:/Nivora/camera/CameraPermissionView.qml", {1040, 700},
       {{"permission", 0}}},
      {"camera-permission-settings.png", "qrc:/Nivora/camera/CameraPermissionView.qml", {1040, 700},
       {{"permission", 2}}},
  };
  bool ok = true;
  for (const auto& shot : shots) ok = render(engine, shot, folder) && ok;
  return ok ? 0 : 1;
}
