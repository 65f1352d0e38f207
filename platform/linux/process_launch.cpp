#include "platform/linux/process_launch.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <sstream>

namespace nivora {

bool isProgramInPath(const std::string& name) {
  if (name.empty()) return false;
  if (name.find('/') != std::string::npos) return ::access(name.c_str(), X_OK) == 0;
  const char* path = std::getenv("PATH");
  std::stringstream folders(path ? path : "/usr/local/bin:/usr/bin:/bin");
  std::string folder;
  while (std::getline(folders, folder, ':')) {
    if (folder.empty()) continue;
    if (::access((std::filesystem::path(folder) / name).c_str(), X_OK) == 0) return true;
  }
  return false;
}

std::error_code launchDetached(const std::vector<std::string>& arguments) {
  if (arguments.empty()) return std::make_error_code(std::errc::invalid_argument);
  // Everything the child needs is prepared before forking: after fork only async-signal-safe
  // calls are allowed in a threaded program.
  std::vector<char*> argv;
  for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);

  int status[2];
  if (::pipe2(status, O_CLOEXEC) != 0) return {errno, std::generic_category()};
  const pid_t child = ::fork();
  if (child < 0) {
    const int error = errno;
    ::close(status[0]);
    ::close(status[1]);
    return {error, std::generic_category()};
  }
  if (child == 0) {
    ::setsid();
    const pid_t grandchild = ::fork();
    if (grandchild == 0) {
      ::execvp(argv[0], argv.data());
      const int error = errno;
      [[maybe_unused]] auto written = ::write(status[1], &error, sizeof error);
      ::_exit(127);
    }
    ::_exit(grandchild < 0 ? 1 : 0);
  }
  ::close(status[1]);
  int childStatus = 0;
  while (::waitpid(child, &childStatus, 0) < 0 && errno == EINTR) {
  }
  // The pipe closes on a successful exec; an exec failure sends its errno first.
  int execError = 0;
  ssize_t count;
  while ((count = ::read(status[0], &execError, sizeof execError)) < 0 && errno == EINTR) {
  }
  ::close(status[0]);
  if (count == static_cast<ssize_t>(sizeof execError)) return {execError, std::generic_category()};
  if (!WIFEXITED(childStatus) || WEXITSTATUS(childStatus) != 0) return std::make_error_code(std::errc::resource_unavailable_try_again);
  return {};
}

}  // namespace nivora
