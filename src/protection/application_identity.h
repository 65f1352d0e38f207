#pragma once

#include <compare>
#include <string>

#include "platform/workspace.h"

namespace nivora {

// One running instance of an application: equal only when bundle identifier and process are.
// A restarted application is a new identity and is not covered by its previous run's release.
struct ApplicationIdentity {
  std::string bundleIdentifier;
  ProcessIdentifier processIdentifier = 0;

  auto operator<=>(const ApplicationIdentity&) const = default;
};

}  // namespace nivora
