// The main of the GUI tests: a private X server with a window manager, then the Qt application
// on it (xcb), with every Qt warning recorded so that tests can fail on them.
#include <gtest/gtest.h>

#include <QApplication>
#include <csignal>
#include <cstdlib>

#include "tests/ui/x_session.h"

namespace nivora::testing {
void recordQtMessage(QtMsgType type, const QMessageLogContext& context, const QString& message);
}

namespace {

// A crashing test must not leave its X server and window manager behind.
std::vector<pid_t> sessionGroups;

void stopSessionAndDie(int signal) {
  for (const pid_t group : sessionGroups) ::kill(-group, SIGKILL);
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();

  nivora::testing::XSession session({});
  if (!session.isReady()) {
    std::fprintf(stderr, "The test X server (Xvfb with openbox) did not start.\n");
    return 1;
  }
  sessionGroups = session.processGroups();
  for (const int signal : {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL, SIGTERM, SIGINT}) std::signal(signal, stopSessionAndDie);
  ::setenv("QT_QPA_PLATFORM", "xcb", 1);
  // One thread draws, so a frame's polish and drawing happen in a known order.
  ::setenv("QSG_RENDER_LOOP", "basic", 1);
  ::unsetenv("NIVORA_REDUCE_MOTION");
  qInstallMessageHandler(nivora::testing::recordQtMessage);
  // Widgets too: the tray menu is a QMenu.
  QApplication application(argc, argv);
  return RUN_ALL_TESTS();
}
