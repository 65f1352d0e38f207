#pragma once

#include <xcb/xcb.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/doubles/child_process.h"

namespace nivora::testing {

// One run of the test X client (x11_test_client.cpp): its process and the top-level windows it
// showed, in order. Its windows are mapped, not yet necessarily managed. Stopped with the object.
class TestClient {
 public:
  // The client's options (see x11_test_client.cpp). Null when it did not start.
  static std::unique_ptr<TestClient> start(const std::vector<std::string>& options);

  pid_t pid() const { return process_->pid(); }
  const std::vector<xcb_window_t>& windows() const { return windows_; }
  xcb_window_t window() const { return windows_.front(); }
  // Destroys its windows, the process running on; true once the server has done it.
  bool destroyWindows();
  // Ends the process by itself (it closes its connection first); true once it has exited.
  bool quit();

 private:
  explicit TestClient(std::unique_ptr<ChildProcess> process) : process_(std::move(process)) {}

  std::unique_ptr<ChildProcess> process_;
  std::vector<xcb_window_t> windows_;
};

}  // namespace nivora::testing
