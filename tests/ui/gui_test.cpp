/*
 * Implements the shared QML test fixture and its helpers. A Qt message handler collects warnings
 * and errors into a mutex-guarded list, and takeQtWarnings empties that list. The fixture empties
 * it on construction, so TearDown fails only on what this test caused. The constructor builds an
 * engine with the program's QML module and test services, then shows a window. create places a
 * component in that window, and settle waits for two swapped frames. The destructor removes items
 * and deferred deletes before the window and the engine.
 */
#include "tests/ui/gui_test.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMutex>
#include <QQmlComponent>
#include <QTest>

#include "ui/support/qml_module.h"

namespace nivora::testing {

namespace {
// Qt may log from any thread, so the shared list is only touched under this mutex.
QMutex warningsMutex;
QStringList warnings;
}  // namespace

void recordQtMessage(QtMsgType type, const QMessageLogContext&, const QString& message) {
  // Debug and info output is dropped, so only warnings, critical and fatal messages can fail a
  // test.
  if (type == QtDebugMsg || type == QtInfoMsg) return;
  // Qt's X11 plugin notes window-manager messages it has no use for (openbox sends
  // _KDE_WM_CHANGE_STATE); they are the desktop's, not the program's.
  if (message.startsWith(QLatin1String("Unhandled client message"))) return;
  QMutexLocker lock(&warningsMutex);
  warnings.append(message);
}

void typeText(QWindow* window, const QString& text) {
  for (const QChar character : text) {
    // The key code is the upper-cased character's code point, which matches Qt's key values for
    // Latin letters and digits. The text keeps the character as typed, so 'a' is sent as Key_A
    // with text "a".
    const auto key = static_cast<Qt::Key>(character.toUpper().unicode());
    QTest::sendKeyEvent(QTest::Press, window, key, QString(character), Qt::NoModifier);
    QTest::sendKeyEvent(QTest::Release, window, key, QString(character), Qt::NoModifier);
  }
}

QStringList takeQtWarnings() {
  QMutexLocker lock(&warningsMutex);
  // Hands back the collected messages and leaves the list empty, both under the lock.
  return std::exchange(warnings, {});
}

QmlTest::QmlTest() {
  // Drops whatever earlier tests or startup reported.
  takeQtWarnings();
  engine = std::make_unique<QQmlEngine>();
  ui::prepareEngine(*engine, {.mainQueue = mainQueue,
                                   .reduceMotion = reduceMotion,
                                   .launchProgram = [this](const QString& program, const QStringList& arguments) {
                                     // The launcher only records the program and its arguments,
                                     // then reports success.
                                     launches.push_back({program, arguments});
                                     return true;
                                   }});
  window = std::make_unique<QQuickWindow>();
  window->setColor(Qt::black);
  window->resize(1100, 760);
  window->show();
  // Waits up to 30 s for the window to be exposed, because settle's frames only swap on an exposed
  // window.
  EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get(), 30000));
}

QmlTest::~QmlTest() {
  // Items go before the window and the engine they came from.
  for (auto* child : window->contentItem()->childItems()) delete child;
  // Items released with deleteLater (list delegates) go before the window and engine too.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  window.reset();
  engine.reset();
}

void QmlTest::TearDown() { EXPECT_EQ(takeQtWarnings(), QStringList()) << "Qt reported warnings"; }

QQuickItem* QmlTest::create(const QString& qml, const QVariantMap& properties) {
  QQmlComponent component(engine.get());
  // The qrc URL gives relative imports a base; the document itself comes from the data passed in.
  component.setData(qml.toUtf8(), QUrl(QStringLiteral("qrc:/tests/Test.qml")));
  if (component.isError()) {
    ADD_FAILURE() << component.errorString().toStdString();
    return nullptr;
  }
  QObject* object = component.createWithInitialProperties(properties);
  if (!object) {
    ADD_FAILURE() << component.errorString().toStdString();
    return nullptr;
  }
  auto* item = qobject_cast<QQuickItem*>(object);
  if (!item) {
    ADD_FAILURE() << "not an item";
    return nullptr;
  }
  // Parenting to the content item lets the window draw the item and lets the destructor delete it.
  item->setParentItem(window->contentItem());
  settle();
  return item;
}

void QmlTest::settle() {
  // Two frames: the first polishes layouts, the second draws what they placed.
  for (int frame = 0; frame < 2; ++frame) {
    bool swapped = false;
    // The connection is made before update() so that a swap during the first processEvents call is
    // not missed.
    auto connection = QObject::connect(window.get(), &QQuickWindow::frameSwapped, [&] { swapped = true; });
    window->update();
    QElapsedTimer timer;
    timer.start();
    while (!swapped && timer.elapsed() < 20000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QObject::disconnect(connection);
    // Each frame may wait up to 20 s. A window that never draws fails the test, but settle still
    // returns.
    EXPECT_TRUE(swapped) << "the window did not draw";
  }
}

// Waits 50 ms of real time; the fake clock does not move.
void QmlTest::processEvents() { QTest::qWait(50); }

QQuickItem* QmlTest::find(QQuickItem* root, const QString& objectName) {
  auto all = findAll(root, objectName);
  return all.empty() ? nullptr : all.front();
}

// Searches depth-first with the parent before its children, so find returns the first match in
// that order. A null root gives an empty list.
std::vector<QQuickItem*> QmlTest::findAll(QQuickItem* root, const QString& objectName) {
  std::vector<QQuickItem*> found;
  if (!root) return found;
  if (root->objectName() == objectName) found.push_back(root);
  for (auto* child : root->childItems()) {
    auto below = findAll(child, objectName);
    found.insert(found.end(), below.begin(), below.end());
  }
  return found;
}

}  // namespace nivora::testing
