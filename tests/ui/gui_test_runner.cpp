#include <gtest/gtest.h>

#include <QApplication>
#include <cstdio>
#include <cstdlib>

#include "tests/ui/gui_test_main.h"

namespace nivora::testing {

void recordQtMessage(QtMsgType type, const QMessageLogContext& context, const QString& message);

int runGuiTests(int argc, char** argv, XSession::Options options) {
  ::testing::InitGoogleTest(&argc, argv);
  if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();

  XSession session(std::move(options));
  if (!session.isReady()) {
    std::fprintf(stderr, "The test X server (Xvfb with openbox) did not start: %s.\n", session.failure().c_str());
    return 1;
  }
  ::setenv("QT_QPA_PLATFORM", "xcb", 1);
  // One thread draws, so a frame's polish and drawing happen in a known order.
  ::setenv("QSG_RENDER_LOOP", "basic", 1);
  ::unsetenv("NIVORA_REDUCE_MOTION");
  qInstallMessageHandler(recordQtMessage);
  // Widgets too: the tray menu is a QMenu.
  QApplication application(argc, argv);
  return RUN_ALL_TESTS();
}

}  // namespace nivora::testing
