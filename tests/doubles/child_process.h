#pragma once

#include <sys/types.h>

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace nivora::testing {

// A program a test starts and stops: started with its own arguments and environment additions
// (no shell), optionally fed standard input (all at once, or line by line while it runs), its
// standard output readable; terminated (TERM, then KILL, to its whole process group) and reaped
// when destroyed.
class ChildProcess {
 public:
  struct Options {
    std::vector<std::string> arguments;  // arguments[0] is the program, looked up in PATH
    std::map<std::string, std::string> environment;  // added to (or replacing in) the test's own
    std::optional<std::string> standardInput;        // written, then closed
    // Standard input stays open for writeLine (after standardInput, if any, is written).
    bool interactiveInput = false;
    bool captureStandardOutput = false;
    // With captureStandardOutput: standard error goes into the same pipe.
    bool captureStandardError = false;
    bool silenceStandardError = true;
    // Without captureStandardOutput: standard output goes nowhere (servers that talk).
    bool silenceStandardOutput = false;
  };

  explicit ChildProcess(Options options);
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  pid_t pid() const { return pid_; }
  // The next line of standard output, waiting at most `timeout`.
  std::optional<std::string> readLine(std::chrono::milliseconds timeout);
  // Everything the process writes until it closes its output, waiting at most `timeout`.
  std::string readAll(std::chrono::milliseconds timeout);
  // With interactiveInput: one line to the program's standard input.
  void writeLine(const std::string& line);
  // Waits for the process to end by itself; its exit status, or nothing at the deadline.
  std::optional<int> waitForExit(std::chrono::milliseconds timeout);
  void terminate();

 private:
  pid_t pid_ = -1;
  int input_ = -1;
  int output_ = -1;
  std::string buffered_;
  std::optional<int> exitStatus_;
};

}  // namespace nivora::testing
