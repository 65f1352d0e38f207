/*
 * Runs the test X client as a child process with piped input and output, reads its ready line of
 * window ids, and then drives it with one-line commands that it answers on its output or by
 * exiting.
 */
#include "tests/harness/test_client.h"

#include <sstream>

namespace nivora::testing {

using namespace std::chrono_literals;

std::unique_ptr<TestClient> TestClient::start(const std::vector<std::string>& options) {
  ChildProcess::Options process;
  process.arguments = {NIVORA_X11_TEST_CLIENT};
  process.arguments.insert(process.arguments.end(), options.begin(), options.end());
  process.captureStandardOutput = true;
  process.interactiveInput = true;
  std::unique_ptr<TestClient> client(new TestClient(std::make_unique<ChildProcess>(process)));
  const auto ready = client->process_->readLine(30s);
  // The expected line is "ready " and then decimal window ids, so "ready 4194305 4194318" gives
  // two windows. A missing line, another prefix or no ids gives null.
  if (!ready || !ready->starts_with("ready ")) return nullptr;
  std::istringstream words(ready->substr(6));
  for (xcb_window_t window; words >> window;) client->windows_.push_back(window);
  if (client->windows_.empty()) return nullptr;
  return client;
}

bool TestClient::destroyWindows() {
  process_->writeLine("destroy");
  return process_->readLine(30s) == "destroyed";
}

bool TestClient::quit() {
  process_->writeLine("quit");
  return process_->waitForExit(30s) == 0;
}

}  // namespace nivora::testing
