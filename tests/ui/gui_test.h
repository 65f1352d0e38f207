#pragma once

#include <gtest/gtest.h>

#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <memory>
#include <vector>

#include "tests/doubles/fake_clock.h"
#include "tests/doubles/manual_main_queue.h"
#include "ui/support/qml_services.h"

// Readable Qt strings in test failures.
inline void PrintTo(const QString& text, std::ostream* stream) { *stream << '"' << text.toStdString() << '"'; }

namespace nivora::testing {

// Warnings and errors Qt reported since the last call (the GUI tests' main installs the handler).
QStringList takeQtWarnings();

// Types `text` into the window, one key press and release per character.
void typeText(QWindow* window, const QString& text);

// One engine with the program's QML module and test services (a manual main queue on a fake
// clock, a Reduce Motion setting the test holds, a recording program launcher), and a window
// to show components in. Every test ends by checking that Qt reported no warning.
class QmlTest : public ::testing::Test {
 protected:
  QmlTest();
  ~QmlTest() override;
  void TearDown() override;

  // Creates `qml` (a document importing what it needs) in the window, with initial properties.
  QQuickItem* create(const QString& qml, const QVariantMap& properties = {});
  // Lets the scene graph lay out and draw the window once more.
  void settle();
  // Runs the window's events for a short while (animations, queued calls).
  void processEvents();


 public:
  // Items found by objectName in the tree under `root` (delegates included).
  static QQuickItem* find(QQuickItem* root, const QString& objectName);
  static std::vector<QQuickItem*> findAll(QQuickItem* root, const QString& objectName);

 protected:

  struct Launch {
    QString program;
    QStringList arguments;
  };

  std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
  std::shared_ptr<ManualMainQueue> mainQueue = std::make_shared<ManualMainQueue>(clock);
  std::shared_ptr<ui::ReduceMotionSetting> reduceMotion = ui::ReduceMotionSetting::fixed(false);
  std::vector<Launch> launches;
  std::unique_ptr<QQmlEngine> engine;
  std::unique_ptr<QQuickWindow> window;
};

}  // namespace nivora::testing
