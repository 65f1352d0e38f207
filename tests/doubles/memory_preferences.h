/*
 * An in-memory Preferences store that serves reads from a map and appends each write to a log
 * before storing it. Tests can check both the final values and the order of writes, including
 * repeated writes of the same key.
 */
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/preferences.h"

namespace nivora::testing {

// Preferences in memory that remember every write, in order.
class MemoryPreferences final : public Preferences {
 public:
  MemoryPreferences() = default;
  // The transparent comparator lets value() look up a string_view without building a std::string.
  explicit MemoryPreferences(std::map<std::string, PreferenceValue, std::less<>> values) : values_(std::move(values)) {}

  std::optional<PreferenceValue> value(std::string_view key) const override {
    const auto found = values_.find(key);
    if (found == values_.end()) return std::nullopt;
    return found->second;
  }
  void setValue(std::string_view key, PreferenceValue value) override {
    // The log keeps a copy taken before the value is moved into the map.
    writes.emplace_back(std::string(key), value);
    values_.insert_or_assign(std::string(key), std::move(value));
  }

  std::vector<std::pair<std::string, PreferenceValue>> writes;

 private:
  std::map<std::string, PreferenceValue, std::less<>> values_;
};

}  // namespace nivora::testing
