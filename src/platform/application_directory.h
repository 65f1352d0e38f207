#pragma once

#include <optional>
#include <string>
#include <vector>

namespace nivora {

// An installed application that can be protected: equal over all three fields.
struct ProtectedApplication {
  std::string bundleIdentifier;
  std::string displayName;
  // Where it is installed (its desktop entry's path here).
  std::string bundleLocation;

  bool operator==(const ProtectedApplication&) const = default;
};

// The desktop's installed applications, as its application folders describe them.
class ApplicationDirectory {
 public:
  virtual ~ApplicationDirectory() = default;
  // Every application the desktop would list, in the order they are offered: a later entry with
  // the same identifier replaces an earlier one. The display name may be empty.
  virtual std::vector<ProtectedApplication> installedApplications() = 0;
  // The application described at `location`, if it is one the desktop would list.
  virtual std::optional<ProtectedApplication> applicationAt(const std::string& location) = 0;
  // True when `a` comes before `b` in the order the desktop's file manager sorts names in.
  virtual bool namePrecedes(const std::string& a, const std::string& b) const = 0;
};

}  // namespace nivora
