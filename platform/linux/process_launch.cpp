/*
 * Starts other programs without a shell: launchDetached double-forks so the started program is
 * adopted elsewhere and never reaped here, outputOf spawns a program with its standard output on a
 * pipe and collects it, and isProgramInPath looks for an executable. Both launchers build a
 * null-terminated argv of pointers into the caller's strings, which must stay alive until exec or
 * spawn, and reap their direct child through waitFor, which retries waitpid on EINTR and gives -1
 * on other errors.
 */
#include "platform/linux/process_launch.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <sstream>

extern char** environ;

namespace nivora {

namespace {

// Prepared before forking: after fork only async-signal-safe calls are allowed in a threaded program.
std::vector<char*> argumentVector(const std::vector<std::string>& arguments) {
  std::vector<char*> argv;
  for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  // execvp and posix_spawnp need the null pointer that ends the array.
  argv.push_back(nullptr);
  return argv;
}

int waitFor(pid_t child) {
  int status = 0;
  while (::waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return status;
}

}  // namespace

bool isProgramInPath(const std::string& name) {
  if (name.empty()) return false;
  // A name containing a slash is checked as a path and not searched for.
  if (name.find('/') != std::string::npos) return ::access(name.c_str(), X_OK) == 0;
  const char* path = std::getenv("PATH");
  // With PATH unset, a fixed list of folders is searched instead.
  std::stringstream folders(path ? path : "/usr/local/bin:/usr/bin:/bin");
  std::string folder;
  while (std::getline(folders, folder, ':')) {
    // Empty PATH entries are skipped.
    if (folder.empty()) continue;
    if (::access((std::filesystem::path(folder) / name).c_str(), X_OK) == 0) return true;
  }
  return false;
}

std::error_code launchDetached(const std::vector<std::string>& arguments) {
  if (arguments.empty()) return std::make_error_code(std::errc::invalid_argument);
  auto argv = argumentVector(arguments);

  int status[2];
  // The status pipe is close-on-exec, so a successful exec closes the grandchild's write end
  // without anything written.
  if (::pipe2(status, O_CLOEXEC) != 0) return {errno, std::generic_category()};
  const pid_t child = ::fork();
  if (child < 0) {
    const int error = errno;
    ::close(status[0]);
    ::close(status[1]);
    return {error, std::generic_category()};
  }
  if (child == 0) {
    // A session of its own, and a grandchild that init adopts: nothing waits for it here.
    ::setsid();
    // The intermediate child exits at once, with 0, or with 1 when this fork fails; the parent
    // reads that through waitFor.
    const pid_t grandchild = ::fork();
    if (grandchild == 0) {
      // Standard input becomes /dev/null; standard output and error are inherited.
      if (const int nothing = ::open("/dev/null", O_RDONLY); nothing >= 0) {
        ::dup2(nothing, STDIN_FILENO);
        if (nothing != STDIN_FILENO) ::close(nothing);
      }
      ::execvp(argv[0], argv.data());
      // Reached only when execvp failed: its errno goes into the pipe before the exit with 127.
      const int error = errno;
      [[maybe_unused]] auto written = ::write(status[1], &error, sizeof error);
      ::_exit(127);
    }
    ::_exit(grandchild < 0 ? 1 : 0);
  }
  ::close(status[1]);
  const int childStatus = waitFor(child);
  // The pipe closes on a successful exec; an exec failure sends its errno first.
  int execError = 0;
  ssize_t count;
  // The read ends once every write end is closed, after a successful exec or after the errno was
  // written, and is retried on EINTR.
  while ((count = ::read(status[0], &execError, sizeof execError)) < 0 && errno == EINTR) {
  }
  ::close(status[0]);
  // A full int read is the exec errno, for example ENOENT for a missing program, and is returned
  // as it is.
  if (count == static_cast<ssize_t>(sizeof execError)) return {execError, std::generic_category()};
  // A failed second fork or an abnormal exit of the intermediate child becomes
  // resource_unavailable_try_again.
  if (childStatus < 0 || !WIFEXITED(childStatus) || WEXITSTATUS(childStatus) != 0) {
    return std::make_error_code(std::errc::resource_unavailable_try_again);
  }
  return {};
}

std::optional<std::string> outputOf(const std::vector<std::string>& arguments) {
  if (arguments.empty()) return std::nullopt;
  int pipeFds[2];
  if (::pipe2(pipeFds, O_CLOEXEC) != 0) return std::nullopt;
  auto argv = argumentVector(arguments);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  // dup2 leaves the close-on-exec flag off the duplicate, so the program keeps the pipe as its
  // standard output.
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
  pid_t child = 0;
  const int error = ::posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipeFds[1]);
  if (error != 0) {
    ::close(pipeFds[0]);
    return std::nullopt;
  }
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
  // The output is discarded unless the program exited normally with status 0.
  if (status < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  return output;
}

}  // namespace nivora
