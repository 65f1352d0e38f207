#include <QCoreApplication>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <QTest>
#include <future>
#include <thread>

#include "tests/ui/screen_test.h"
#include "ui/app/qt_program_application.h"
#include "ui/app/single_instance.h"

namespace nivora::testing {
namespace {

// The program's own application object over the Qt application, with the delegate's answers
// given by the test.
TEST(QtProgramApplication, EveryQuitRequestAsksTheDelegateAndEndsOnlyOnYes) {
  ui::QtProgramApplication program("viv.ududuverozed.prototype");
  std::vector<NivoraAppDelegate::TerminateReply> replies;
  int asked = 0;
  program.setShouldTerminate([&] {
    ++asked;
    return replies.at(static_cast<std::size_t>(asked - 1));
  });
  int willTerminate = 0;
  auto subscription = program.onWillTerminate([&] { ++willTerminate; });
  EXPECT_FALSE(QGuiApplication::quitOnLastWindowClosed()) << "closing the last window never ends the program";

  replies = {NivoraAppDelegate::TerminateReply::cancel, NivoraAppDelegate::TerminateReply::later,
             NivoraAppDelegate::TerminateReply::later};
  program.terminate();
  EXPECT_EQ(willTerminate, 0);
  // A quit request of the platform goes the same way.
  QCoreApplication::postEvent(qApp, new QEvent(QEvent::Quit));
  QCoreApplication::sendPostedEvents(qApp, QEvent::Quit);
  EXPECT_EQ(asked, 2);
  EXPECT_TRUE(program.isTerminationPending());
  program.terminate();
  EXPECT_EQ(asked, 2) << "refused while the answer is pending";
  program.replyToApplicationShouldTerminate(false);
  EXPECT_FALSE(program.isTerminationPending());
  EXPECT_EQ(willTerminate, 0) << "a refusal keeps the program running";

  program.terminate();
  program.replyToApplicationShouldTerminate(true);
  EXPECT_EQ(willTerminate, 1) << "told before it ends";
  // The exit that followed ends no test: the application's event loop is not running here.
}

TEST(SingleInstance, ASecondStartBringsTheFirstForwardAndStrangersAreNotHeard) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const QString path = folder.filePath(QStringLiteral("instance"));
  int shows = 0;
  auto first = ui::SingleInstance::claim(path, [&] { ++shows; });
  ASSERT_TRUE(first);
  EXPECT_EQ(first->first, ui::SingleInstance::Outcome::primary);

  // The second start, on a thread of its own, while this one serves.
  auto second = std::async(std::launch::async, [&] { return ui::SingleInstance::claim(path, [] {}); });
  ASSERT_TRUE(QTest::qWaitFor([&] { return second.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 10000));
  const auto outcome = second.get();
  ASSERT_TRUE(outcome) << outcome.error();
  EXPECT_EQ(outcome->first, ui::SingleInstance::Outcome::forwarded);
  EXPECT_EQ(shows, 1);

  // Anything but the one request is dropped without an answer.
  auto stranger = std::async(std::launch::async, [&] {
    QLocalSocket socket;
    socket.connectToServer(path);
    if (!socket.waitForConnected(20000)) return QByteArray("no connection");
    socket.write("quit\n");
    socket.waitForBytesWritten(20000);
    socket.waitForReadyRead(1000);
    return socket.readAll();
  });
  ASSERT_TRUE(QTest::qWaitFor([&] { return stranger.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 10000));
  EXPECT_EQ(stranger.get(), QByteArray());
  EXPECT_EQ(shows, 1);

  // A socket left by a program that ended is taken over.
  first->second.reset();
  auto again = ui::SingleInstance::claim(path, [] {});
  ASSERT_TRUE(again);
  EXPECT_EQ(again->first, ui::SingleInstance::Outcome::primary);
}

TEST(SingleInstance, TheRuntimeFolderMustBeTheUsersOwn) {
  QTemporaryDir runtime;
  ASSERT_TRUE(runtime.isValid());
  const QByteArray previous = qgetenv("XDG_RUNTIME_DIR");
  qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
  const QString folder = runtime.filePath(QStringLiteral("viv.ududuverozed.prototype"));
  auto path = ui::SingleInstance::defaultSocketPath();
  ASSERT_TRUE(path) << path.error();
  EXPECT_EQ(*path, folder + QStringLiteral("/instance"));
  EXPECT_EQ(QFile::permissions(folder) & (QFile::ReadOther | QFile::WriteOther | QFile::ReadGroup | QFile::WriteGroup),
            QFile::Permissions());
  QFile::setPermissions(folder, QFile::permissions(folder) | QFile::ReadOther | QFile::ExeOther);
  EXPECT_FALSE(ui::SingleInstance::defaultSocketPath()) << "a folder others can enter is refused";
  qputenv("XDG_RUNTIME_DIR", previous);
}

}  // namespace
}  // namespace nivora::testing
