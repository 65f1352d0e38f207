/*
 * Launches programs with posix_spawnp, the current environment and standard input from /dev/null.
 * spawnDetached does not wait and reaps the child on a detached thread. outputOf captures standard
 * output through a pipe and waits for the exit status. Both build a null-terminated argv whose
 * pointers borrow from the caller's strings.
 */
#include "platform/linux/child_process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

extern char** environ;

namespace nivora {

namespace {

// The pointers stay valid only while `arguments` lives unchanged. The const_cast is needed because
// posix_spawnp takes char* const*.
std::vector<char*> argumentVector(const std::vector<std::string>& arguments) {
  std::vector<char*> argv;
  for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  return argv;
}

// Retries waitpid when a signal interrupts it. Returns -1 on any other failure, else the raw wait
// status.
int waitFor(pid_t child) {
  int status = 0;
  while (::waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return status;
}

}  // namespace

bool spawnDetached(const std::vector<std::string>& arguments) {
  if (arguments.empty()) return false;
  auto argv = argumentVector(arguments);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  pid_t child = 0;
  const int error = ::posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) return false;
  // A detached thread waits for the child so it does not stay a zombie; its result is ignored.
  std::thread([child] { waitFor(child); }).detach();
  return true;
}

std::optional<std::string> outputOf(const std::vector<std::string>& arguments) {
  if (arguments.empty()) return std::nullopt;
  int pipeFds[2];
  // O_CLOEXEC keeps both pipe ends out of the child. The exception is the write end that dup2
  // places on stdout, because dup2 clears that flag on the copy.
  if (::pipe2(pipeFds, O_CLOEXEC) != 0) return std::nullopt;
  auto argv = argumentVector(arguments);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
  pid_t child = 0;
  const int error = ::posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipeFds[1]);
  if (error != 0) {
    ::close(pipeFds[0]);
    return std::nullopt;
  }
  // The parent closed its write end before this point, so read returns 0 once every holder of the
  // child's stdout has closed it.
  std::string output;
  char buffer[4096];
  for (;;) {
    const ssize_t count = ::read(pipeFds[0], buffer, sizeof buffer);
    if (count > 0) {
      output.append(buffer, static_cast<std::size_t>(count));
    } else if (count == 0 || errno != EINTR) {
      break;
    }
  }
  ::close(pipeFds[0]);
  const int status = waitFor(child);
  if (status < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  return output;
}

}  // namespace nivora
