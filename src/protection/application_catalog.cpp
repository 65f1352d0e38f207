/*
 * Builds the list of applications offered for protection from two sources: the directory's
 * installed applications and the workspace's running regular applications. Entries are
 * deduplicated by bundle identifier, filtered against an exclusion set, sorted with the
 * directory's name ordering and published in one assignment.
 */
#include "protection/application_catalog.h"

#include <algorithm>

namespace nivora {

ApplicationCatalog::ApplicationCatalog(std::shared_ptr<ApplicationDirectory> directory,
                                       std::shared_ptr<Workspace> workspace,
                                       const std::optional<std::string>& ownBundleIdentifier)
    : directory_(std::move(directory)),
      workspace_(std::move(workspace)),
      excluded_{ownBundleIdentifier.value_or(fallbackOwnIdentifier), "com.apple.loginwindow", "com.apple.dock",
                "com.apple.systemuiserver"} {}

void ApplicationCatalog::add(std::optional<ProtectedApplication> application,
                             std::vector<ProtectedApplication>& found) const {
  // Entries without an identifier, excluded entries and entries with an empty display name are
  // dropped silently.
  if (!application || application->bundleIdentifier.empty()) return;
  if (excluded_.contains(application->bundleIdentifier) || application->displayName.empty()) return;
  const auto existing = std::find_if(found.begin(), found.end(), [&](const ProtectedApplication& entry) {
    return entry.bundleIdentifier == application->bundleIdentifier;
  });
  // A later entry with the same identifier replaces the earlier one in place. Running copies are
  // added after the installed list, so they win.
  if (existing != found.end()) {
    *existing = std::move(*application);
  } else {
    found.push_back(std::move(*application));
  }
}

void ApplicationCatalog::refresh() {
  // The flag guards against a nested refresh and is published, so a screen can show progress.
  if (isRefreshing_.get()) return;
  isRefreshing_.set(true);
  std::vector<ProtectedApplication> found;
  for (auto& application : directory_->installedApplications()) add(std::move(application), found);
  for (const auto& running : workspace_->runningApplications()) {
    if (!running || running->activationPolicy() != ActivationPolicy::regular) continue;
    if (const auto location = running->bundleLocation()) add(directory_->applicationAt(*location), found);
  }
  // The stable sort keeps equal names in the order they were added.
  std::stable_sort(found.begin(), found.end(), [this](const ProtectedApplication& a, const ProtectedApplication& b) {
    return directory_->namePrecedes(a.displayName, b.displayName);
  });
  applications_.set(std::move(found));
  isRefreshing_.set(false);
}

}  // namespace nivora
