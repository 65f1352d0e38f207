#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/run_loop.h"

namespace nivora::testing {

// A child process the test started, with a pipe to its standard input and from its standard
// output. Ended (SIGTERM, then SIGKILL) and reaped when destroyed.
class ChildProcess {
 public:
  static std::unique_ptr<ChildProcess> start(const std::vector<std::string>& arguments,
                                             const std::vector<std::string>& environment = {},
                                             bool quiet = false);
  ~ChildProcess();

  pid_t pid() const { return pid_; }
  // One line of output, waiting up to `timeout`; nothing at the end of output or the deadline.
  std::optional<std::string> readLine(std::chrono::milliseconds timeout);
  void writeLine(const std::string& line);
  // Waits for the process to end; its wait status, or nothing at the deadline.
  std::optional<int> wait(std::chrono::milliseconds timeout);
  void stop();

 private:
  pid_t pid_ = -1;
  int input_ = -1;
  int output_ = -1;
  std::string buffered_;
  bool reaped_ = false;
};

// A private X server (Xvfb) with the openbox window manager, and optionally RandR monitors that
// split its screen.
class X11Session {
 public:
  struct Monitor {
    std::string name;
    int x, y, width, height;
  };
  static std::unique_ptr<X11Session> start(int width, int height, const std::vector<Monitor>& monitors);
  ~X11Session();

  const std::string& display() const { return display_; }
  // "DISPLAY=:N", for the environment of clients.
  std::string displayVariable() const { return "DISPLAY=" + display_; }

 private:
  std::string display_;
  std::unique_ptr<ChildProcess> server_;
  std::unique_ptr<ChildProcess> windowManager_;
};

// Runs the loop until `condition` holds (checked every few milliseconds) or the deadline passes.
bool waitFor(RunLoop& loop, const std::function<bool()>& condition,
             std::chrono::milliseconds timeout = std::chrono::seconds(15));

}  // namespace nivora::testing
