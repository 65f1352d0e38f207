#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/workspace.h"
#include "support/main_queue.h"

namespace nivora {

// Tells when processes end, through a pidfd for each (so a recycled process number is never
// mistaken for the process that was watched). A thread of its own waits for them all.
class ProcessExitWatcher {
 public:
  // `onExit` runs on the main queue, once for each watched process that ended.
  ProcessExitWatcher(std::shared_ptr<MainQueue> mainQueue, std::function<void(ProcessIdentifier)> onExit);
  ~ProcessExitWatcher();
  ProcessExitWatcher(const ProcessExitWatcher&) = delete;
  ProcessExitWatcher& operator=(const ProcessExitWatcher&) = delete;

  // Starts watching. False when the process has already ended (or cannot be watched).
  bool watch(ProcessIdentifier process);
  bool isWatching(ProcessIdentifier process) const;

 private:
  void run();
  void wake();

  std::shared_ptr<MainQueue> mainQueue_;
  std::shared_ptr<std::function<void(ProcessIdentifier)>> onExit_;
  int wakeFd_ = -1;
  mutable std::mutex mutex_;
  std::map<ProcessIdentifier, int> pidFds_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace nivora
