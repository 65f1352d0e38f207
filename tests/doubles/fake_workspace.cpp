/*
 * Implements the workspace double's event helpers. launch creates an application that shares the
 * workspace's request log and adds it to the running list. activate and terminate update the
 * application flags and the frontmost handle before emitting the matching event, so handlers see
 * the new state.
 */
#include "tests/doubles/fake_workspace.h"

#include <algorithm>

namespace nivora::testing {

FakeApp FakeWorkspace::launch(std::optional<std::string> bundleIdentifier, ProcessIdentifier processIdentifier,
                              ActivationPolicy policy) {
  auto application =
      std::make_shared<FakeRunningApplication>(std::move(bundleIdentifier), processIdentifier, policy, requests);
  running_.push_back(application);
  return application;
}

void FakeWorkspace::activate(const FakeApp& application) {
  // Only one application is active at a time, so every running one is cleared first.
  for (const auto& running : running_) running->active = false;
  application->active = true;
  application->hidden = false;
  frontmost = application;
  activated_.emit(application);
}

void FakeWorkspace::terminate(const FakeApp& application) {
  application->terminated = true;
  application->active = false;
  // The application leaves the running list, but the FakeApp the test holds stays usable and
  // reports itself terminated.
  std::erase(running_, application);
  if (frontmost == application) frontmost = nullptr;
  terminated_.emit(application);
}

std::vector<RunningApplicationHandle> FakeWorkspace::runningApplications() const {
  return {running_.begin(), running_.end()};
}

}  // namespace nivora::testing
