/*
 * Sets up ScreenTest: it builds the model from the harness, installs the QML services on the
 * manual queue, and hands the bridge a session factory that builds enrolment and unlock view
 * models on the shared fakes. Each session made is recorded in `enrollments` or `unlocks`, so a
 * test reaches the sessions the screens created. Helpers find items by object name, judge
 * visibility up the parent chain and click at an item's centre.
 */
#pragma once

#include <QCoreApplication>
#include <QQuickItem>
#include <QString>
#include <QTest>
#include <memory>
#include <vector>

#include "darodo/unlock_view_model.h"
#include "enrollment/enrollment_view_model.h"
#include "tests/doubles/app_model_fixture.h"
#include "tests/doubles/fake_recognition.h"
#include "tests/ui/gui_test.h"
#include "ui/app/app_bridge.h"

namespace nivora::testing {

// The program's screens over an application model of test doubles: the face sessions the screens
// make run on a camera, analyzer and feature-print service whose answers the test gives, and the
// engine's delays run on the model's manual main queue.
class ScreenTest : public QmlTest, public AppModelHarness {
 protected:
  void SetUp() override {
    arrange();
    // No program launcher is given to the screens here.
    ui::installQmlServices(*engine, {.mainQueue = queue, .reduceMotion = reduceMotion, .launchProgram = {}});
    model = makeModel();
    ui::FaceSessionFactory sessions;
    // Each call makes a new session, so `unlocks[0]` is the first one a screen asked for.
    sessions.makeEnrollment = [this] {
      auto session = EnrollmentViewModel::create(faceCamera, store, printing, analyzerFactory(), AppModelHarness::clock);
      enrollments.push_back(session);
      return session;
    };
    sessions.makeUnlock = [this] {
      auto session = UnlockViewModel::create(faceCamera, store, printing, analyzerFactory(), MatchPolicy{},
                                             AppModelHarness::clock);
      unlocks.push_back(session);
      return session;
    };
    // Every application gets the same generic icon, and a quit from the screens only counts in
    // `quitRequests`.
    bridge = std::make_unique<ui::AppBridge>(ui::AppBridgeServices{
        model, sessions, [](const std::string&) { return ApplicationIcon{"application-x-executable"}; },
        [this] { ++quitRequests; }});
  }
  void TearDown() override {
    // Deletes the screens still in the window and runs the deletions queued by them, before
    // QmlTest's own teardown.
    for (auto* child : window->contentItem()->childItems()) delete child;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QmlTest::TearDown();
  }

  FaceAnalyzerFactory analyzerFactory() {
    // Every analyzer asked for, whatever the duration, is the one shared fake, so tests answer
    // through `analyzer`.
    return [this](Duration) { return analyzer; };
  }

  // A screen of the Nivora module, given the application bridge.
  QQuickItem* show(const QString& type, int width = 1080, int height = 720) {
    // Builds a snippet such as "import Nivora\nContentView { width: 1080; height: 720 }", with
    // `app` set to the bridge.
    window->resize(width, height);
    return create(QStringLiteral("import Nivora\n%1 { width: %2; height: %3 }").arg(type).arg(width).arg(height),
                  {{QStringLiteral("app"), QVariant::fromValue(bridge.get())}});
  }
  static QString text(QQuickItem* root, const char* name) {
    auto* item = find(root, QString::fromLatin1(name));
    // A missing item gives "<missing name>", so an equality check fails with the name in its
    // message instead of dereferencing null.
    return item ? item->property("text").toString() : QStringLiteral("<missing %1>").arg(QString::fromLatin1(name));
  }
  static bool shown(QQuickItem* item) {
    for (auto* at = item; at; at = at->parentItem()) {
      // Any hidden or fully transparent ancestor hides the item; a null item is never shown.
      if (!at->isVisible() || at->opacity() == 0) return false;
    }
    return item != nullptr;
  }
  bool shown(QQuickItem* root, const char* name) { return shown(find(root, QString::fromLatin1(name))); }
  void click(QQuickItem* item) {
    // ASSERT in a helper ends only the helper, so the test goes on after a failed click.
    ASSERT_TRUE(item);
    ASSERT_TRUE(shown(item)) << item->objectName().toStdString() << " is not shown";
    // Clicks at the item's centre, mapped to scene coordinates.
    QTest::mouseClick(window.get(), Qt::LeftButton, {}, item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
  }
  void click(QQuickItem* root, const char* name) { click(find(root, QString::fromLatin1(name))); }
  // Runs the program's main queue (the screens' delays included) and draws.
  void run() {
    queue->runUntilIdle();
    settle();
  }

  // Shared with every session the factory makes; tests give their answers through these.
  std::shared_ptr<FakeCamera> faceCamera = std::make_shared<FakeCamera>();
  std::shared_ptr<FakeAnalysis> analyzer = std::make_shared<FakeAnalysis>();
  std::shared_ptr<FakeFeaturePrinting> printing = std::make_shared<FakeFeaturePrinting>();
  std::vector<std::shared_ptr<EnrollmentViewModel>> enrollments;
  std::vector<std::shared_ptr<UnlockViewModel>> unlocks;
  std::unique_ptr<ui::AppBridge> bridge;
  int quitRequests = 0;
};

}  // namespace nivora::testing
