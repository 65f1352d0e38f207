/*
 * An ApplicationDirectory whose installed list and location lookups the test fills in. Each scan
 * is counted and can run an onScan hook before returning the list. Name ordering is the natural
 * ordering below.
 */
#pragma once

#include <cctype>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/application_directory.h"

namespace nivora::testing {

// Installed applications the test lists, and an ordering that compares names case-insensitively
// with digit runs by value (the rule the desktop's own ordering follows).
class FakeDirectory final : public ApplicationDirectory {
 public:
  std::vector<ProtectedApplication> installedApplications() override {
    ++scans;
    if (onScan) onScan();
    return installed;
  }
  std::optional<ProtectedApplication> applicationAt(const std::string& location) override {
    const auto found = byLocation.find(location);
    if (found == byLocation.end()) return std::nullopt;
    return found->second;
  }
  bool namePrecedes(const std::string& a, const std::string& b) const override { return naturalLess(a, b); }

  // Compares digit runs by numeric value and other characters case-insensitively, so "Item 9"
  // precedes "item 10", and "01" and "1" compare equal.
  static bool naturalLess(const std::string& a, const std::string& b) {
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
      if (std::isdigit(static_cast<unsigned char>(a[i])) && std::isdigit(static_cast<unsigned char>(b[j]))) {
        std::size_t endA = i, endB = j;
        while (endA < a.size() && std::isdigit(static_cast<unsigned char>(a[endA]))) ++endA;
        while (endB < b.size() && std::isdigit(static_cast<unsigned char>(b[endB]))) ++endB;
        const auto numberA = std::stoull(a.substr(i, endA - i)), numberB = std::stoull(b.substr(j, endB - j));
        if (numberA != numberB) return numberA < numberB;
        i = endA;
        j = endB;
        continue;
      }
      const auto ca = std::tolower(static_cast<unsigned char>(a[i])), cb = std::tolower(static_cast<unsigned char>(b[j]));
      if (ca != cb) return ca < cb;
      ++i;
      ++j;
    }
    // When one name is used up, the shorter remainder comes first: "app" precedes "App2", and
    // equal names give false.
    return a.size() - i < b.size() - j;
  }

  std::vector<ProtectedApplication> installed;
  std::map<std::string, ProtectedApplication> byLocation;
  std::function<void()> onScan;
  int scans = 0;
};

}  // namespace nivora::testing
