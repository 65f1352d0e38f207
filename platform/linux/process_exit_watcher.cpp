/*
 * Watches processes for their end on one background thread that polls one pidfd per process plus
 * an eventfd used only to wake it. watch adds a pidfd to the map under the mutex and wakes the
 * thread so it rebuilds its poll set. When a pidfd turns readable, the thread drops it from the
 * map, closes it and posts onExit to the main queue. The destructor sets stopping_, wakes the
 * thread and joins it before closing the descriptors still left.
 */
#include "platform/linux/process_exit_watcher.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <system_error>
#include <vector>

namespace nivora {

namespace {

int openPidFd(ProcessIdentifier process) {
  return static_cast<int>(::syscall(SYS_pidfd_open, process, 0));
}

}  // namespace

ProcessExitWatcher::ProcessExitWatcher(std::shared_ptr<MainQueue> mainQueue,
                                       std::function<void(ProcessIdentifier)> onExit)
    : mainQueue_(std::move(mainQueue)),
      onExit_(std::make_shared<std::function<void(ProcessIdentifier)>>(std::move(onExit))) {
  wakeFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (wakeFd_ < 0) throw std::system_error(errno, std::generic_category(), "eventfd");
  thread_ = std::thread([this] { run(); });
}

ProcessExitWatcher::~ProcessExitWatcher() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake();
  thread_.join();
  for (const auto& [process, fd] : pidFds_) ::close(fd);
  ::close(wakeFd_);
}

bool ProcessExitWatcher::watch(ProcessIdentifier process) {
  if (process <= 0) return false;
  {
    std::lock_guard lock(mutex_);
    if (pidFds_.contains(process)) return true;
  }
  // The pidfd is opened outside the lock; if another call added the same process meanwhile, the
  // emplace fails, this descriptor is closed and the answer is still true.
  const int fd = openPidFd(process);
  if (fd < 0) return false;
  {
    std::lock_guard lock(mutex_);
    if (!pidFds_.emplace(process, fd).second) {
      ::close(fd);
      return true;
    }
  }
  wake();
  return true;
}

bool ProcessExitWatcher::isWatching(ProcessIdentifier process) const {
  std::lock_guard lock(mutex_);
  return pidFds_.contains(process);
}

void ProcessExitWatcher::wake() {
  const std::uint64_t one = 1;
  [[maybe_unused]] const auto written = ::write(wakeFd_, &one, sizeof one);
}

void ProcessExitWatcher::run() {
  std::vector<pollfd> fds;
  std::vector<ProcessIdentifier> processes;
  for (;;) {
    // Slot 0 is always the wake eventfd, with process 0 as its placeholder, so indexes into fds
    // and processes line up.
    fds.assign(1, pollfd{wakeFd_, POLLIN, 0});
    processes.assign(1, 0);
    {
      std::lock_guard lock(mutex_);
      if (stopping_) return;
      for (const auto& [process, fd] : pidFds_) {
        fds.push_back(pollfd{fd, POLLIN, 0});
        processes.push_back(process);
      }
    }
    if (::poll(fds.data(), fds.size(), -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    // Draining the eventfd counter lets the next poll block again instead of returning at once.
    if (fds[0].revents & POLLIN) {
      std::uint64_t count = 0;
      [[maybe_unused]] const auto read = ::read(wakeFd_, &count, sizeof count);
    }
    for (std::size_t i = 1; i < fds.size(); ++i) {
      // A pidfd becomes readable once its process has ended.
      if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      const ProcessIdentifier process = processes[i];
      {
        std::lock_guard lock(mutex_);
        pidFds_.erase(process);
      }
      ::close(fds[i].fd);
      // The task holds its own copy of the shared callback pointer, not this watcher.
      mainQueue_->post([onExit = onExit_, process] { (*onExit)(process); });
    }
  }
}

}  // namespace nivora
