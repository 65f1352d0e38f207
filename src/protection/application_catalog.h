#pragma once

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/application_directory.h"
#include "platform/workspace.h"
#include "support/signal.h"

namespace nivora {

// The installed applications the user can choose to protect: the application folders, then the
// running regular applications (a running copy wins over an installed one), one entry per
// identifier, the program itself and the desktop's own components left out, sorted by name as the
// file manager sorts. Filled only by refresh(). Main thread.
class ApplicationCatalog {
 public:
  static constexpr const char* fallbackOwnIdentifier = "viv.ududuverozed.prototype";

  ApplicationCatalog(std::shared_ptr<ApplicationDirectory> directory, std::shared_ptr<Workspace> workspace,
                     const std::optional<std::string>& ownBundleIdentifier);

  const Published<std::vector<ProtectedApplication>>& applications() const { return applications_; }
  const Published<bool>& isRefreshing() const { return isRefreshing_; }
  const std::set<std::string>& excludedBundleIdentifiers() const { return excluded_; }

  // Rebuilds the list; does nothing while a refresh runs.
  void refresh();

 private:
  void add(std::optional<ProtectedApplication> application, std::vector<ProtectedApplication>& found) const;

  std::shared_ptr<ApplicationDirectory> directory_;
  std::shared_ptr<Workspace> workspace_;
  std::set<std::string> excluded_;
  Published<std::vector<ProtectedApplication>> applications_;
  Published<bool> isRefreshing_{false};
};

}  // namespace nivora
