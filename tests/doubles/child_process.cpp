/*
 * Runs a test's helper program with posix_spawnp in a new process group and connects pipes for
 * standard input and output as its options ask. The parent keeps only its own ends: the write end
 * of input when input is interactive, and the read end of output when it is captured. readLine
 * polls the output up to a deadline and keeps bytes past the last newline in a buffer that readAll
 * also drains. waitForExit caches the exit status, and terminate and the destructor use it to
 * signal and reap the group only once.
 */
#include "tests/doubles/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <utility>

extern char** environ;

namespace nivora::testing {

namespace {

// Copies the test's environment, splitting each entry at its first '='; entries without one are
// dropped and additions replace existing names. For example PATH=/bin with {"PATH", "/x"} becomes
// PATH=/x, and the map sorts the result by name.
std::vector<std::string> mergedEnvironment(const std::map<std::string, std::string>& additions) {
  std::map<std::string, std::string> merged;
  for (char** entry = environ; *entry; ++entry) {
    const std::string text(*entry);
    const auto equals = text.find('=');
    if (equals != std::string::npos) merged[text.substr(0, equals)] = text.substr(equals + 1);
  }
  for (const auto& [name, value] : additions) merged[name] = value;
  std::vector<std::string> result;
  for (const auto& [name, value] : merged) result.push_back(name + "=" + value);
  return result;
}

// The pointers point into `strings`, which must stay alive and unresized until the spawn; the
// trailing null ends the argv or envp array.
std::vector<char*> pointers(std::vector<std::string>& strings) {
  std::vector<char*> result;
  for (auto& string : strings) result.push_back(string.data());
  result.push_back(nullptr);
  return result;
}

}  // namespace

ChildProcess::ChildProcess(Options options) {
  int input[2] = {-1, -1};
  int output[2] = {-1, -1};
  const bool pipedInput = options.standardInput || options.interactiveInput;
  // O_CLOEXEC keeps the pipe ends out of the child; the dup2 actions below give it only its
  // standard descriptors.
  if (pipedInput && ::pipe2(input, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  if (options.captureStandardOutput && ::pipe2(output, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (pipedInput) posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
  if (options.captureStandardOutput) {
    posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
  } else if (options.silenceStandardOutput) {
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  }
  // Standard error shares the output pipe only when output is captured; otherwise it goes to
  // /dev/null unless silenceStandardError is off.
  if (options.captureStandardOutput && options.captureStandardError) {
    posix_spawn_file_actions_adddup2(&actions, output[1], STDERR_FILENO);
  } else if (options.silenceStandardError) {
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  }
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);  // its own group, so stopping it stops its children
  // Group 0 makes the child's group id equal its pid, which is why terminate signals -pid_.
  posix_spawnattr_setpgroup(&attributes, 0);

  auto environment = mergedEnvironment(options.environment);
  // A copy of the arguments, because pointers needs writable strings that stay alive until
  // posix_spawnp returns.
  auto arguments = options.arguments;
  auto argv = pointers(arguments);
  auto envp = pointers(environment);
  const int spawned = ::posix_spawnp(&pid_, argv[0], &actions, &attributes, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  // The parent closes the child's ends, so a read sees end of file once the child closes its
  // output.
  if (pipedInput) ::close(input[0]);
  if (options.captureStandardOutput) {
    ::close(output[1]);
    output_ = output[0];
  }
  // posix_spawnp returns the error number itself rather than setting errno.
  if (spawned != 0) {
    if (pipedInput) ::close(input[1]);
    throw std::runtime_error("cannot start " + options.arguments[0] + ": " + std::strerror(spawned));
  }
  // The whole text goes in one write, and the end is closed below unless input is interactive, so
  // the child then sees end of file.
  if (options.standardInput) {
    const std::string& text = *options.standardInput;
    [[maybe_unused]] const auto written = ::write(input[1], text.data(), text.size());
  }
  if (options.interactiveInput) {
    // A program that ended early must fail the test's expectations, not kill the test.
    ::signal(SIGPIPE, SIG_IGN);
    input_ = input[1];
  } else if (pipedInput) {
    ::close(input[1]);
  }
}

// Terminates before closing the descriptors; the child is sent TERM, then KILL, and is reaped.
ChildProcess::~ChildProcess() {
  terminate();
  if (input_ >= 0) ::close(input_);
  if (output_ >= 0) ::close(output_);
}

void ChildProcess::writeLine(const std::string& line) {
  // Does nothing without interactive input; each line gets one newline appended.
  if (input_ < 0) return;
  const std::string text = line + "\n";
  [[maybe_unused]] const auto written = ::write(input_, text.data(), text.size());
}

std::optional<std::string> ChildProcess::readLine(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    // A complete buffered line is returned without reading; bytes after it stay buffered, so
    // "a\nb" returns "a" and keeps "b".
    if (const auto newline = buffered_.find('\n'); newline != std::string::npos) {
      std::string line = buffered_.substr(0, newline);
      buffered_.erase(0, newline + 1);
      return line;
    }
    const auto remaining =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    // Returns nothing when output is not captured or the deadline has passed; the remaining time
    // is recomputed on every pass.
    if (output_ < 0 || remaining.count() <= 0) return std::nullopt;
    pollfd waiting{output_, POLLIN, 0};
    // A poll timeout or interruption loops back, and the deadline check above then ends the wait.
    if (::poll(&waiting, 1, static_cast<int>(remaining.count())) <= 0) continue;
    char chunk[512];
    const auto count = ::read(output_, chunk, sizeof chunk);
    // End of file or a read error returns nothing and leaves any partial line in buffered_.
    if (count <= 0) return std::nullopt;
    buffered_.append(chunk, static_cast<std::size_t>(count));
  }
}

std::string ChildProcess::readAll(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  std::string text;
  while (auto line = readLine(std::chrono::duration_cast<std::chrono::milliseconds>(
             deadline - std::chrono::steady_clock::now()))) {
    text += *line + "\n";
  }
  // Appends the last line, which has no newline, and empties the buffer.
  text += std::exchange(buffered_, {});
  return text;
}

std::optional<int> ChildProcess::waitForExit(std::chrono::milliseconds timeout) {
  // The cached status makes repeated calls return at once after a reap.
  if (exitStatus_) return exitStatus_;
  // The process's descriptor becomes readable when it exits.
  const int descriptor = static_cast<int>(::syscall(SYS_pidfd_open, pid_, 0));
  // Without a pidfd the wait is skipped and only the immediate check below runs.
  if (descriptor >= 0) {
    pollfd waiting{descriptor, POLLIN, 0};
    ::poll(&waiting, 1, static_cast<int>(timeout.count()));
    ::close(descriptor);
  }
  int status = 0;
  if (::waitpid(pid_, &status, WNOHANG) != pid_) return std::nullopt;
  // A signal death maps to 128 plus the signal number, so SIGTERM (15) gives 143.
  exitStatus_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return exitStatus_;
}

void ChildProcess::terminate() {
  // Skips a child that never started or has already been reaped; the negative pid signals the
  // whole group.
  if (pid_ <= 0 || exitStatus_) return;
  ::kill(-pid_, SIGTERM);
  if (!waitForExit(std::chrono::seconds(5))) {
    ::kill(-pid_, SIGKILL);
    waitForExit(std::chrono::seconds(5));
  }
}

}  // namespace nivora::testing
