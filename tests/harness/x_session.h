#pragma once

#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/doubles/child_process.h"
#include "tests/doubles/temporary_directory.h"

namespace nivora::testing {

// An X server of the test's own (Xvfb, on a free display) with the openbox window manager, started
// with the object and stopped with it; DISPLAY points at it while it exists. The screen can be
// split into monitors, as `xrandr --setmonitor` does on a real multi-head desktop (RandR 1.5
// monitors, which the Xinerama emulation of the server reports too).
//
// Ready means: the window manager announced itself, managed a probe window and let it go.
// (Openbox may go on naming the destroyed probe as the active window until it focuses another.) Every wait is on X state, with a deadline that only bounds a failure. If the
// test process dies of a signal, the server and the window manager are killed with it.
class XSession {
 public:
  struct Monitor {
    int x, y, width, height;
  };
  struct Options {
    int width = 1280;
    int height = 800;
    // Empty: the screen is one monitor.
    std::vector<Monitor> monitors = {};
    bool windowManager = true;
  };

  explicit XSession(Options options);
  XSession() : XSession(Options{}) {}
  ~XSession();
  XSession(const XSession&) = delete;
  XSession& operator=(const XSession&) = delete;

  const std::string& display() const { return display_; }
  bool isReady() const { return failure_.empty(); }
  // Why the session is not ready.
  const std::string& failure() const { return failure_; }
  pid_t windowManagerProcess() const { return windowManager_ ? windowManager_->pid() : -1; }

 private:
  std::string start(const Options& options);
  std::string splitIntoMonitors(const std::vector<Monitor>& monitors);
  std::string startWindowManager();

  TemporaryDirectory home_;
  std::unique_ptr<ChildProcess> server_;
  std::unique_ptr<ChildProcess> windowManager_;
  std::string display_;
  std::string failure_;
};

}  // namespace nivora::testing
