#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace nivora {

// A typed preference value: Boolean, number, string, or an array of such values.
class PreferenceValue {
 public:
  using Array = std::vector<PreferenceValue>;

  PreferenceValue(bool value) : value_(value) {}
  PreferenceValue(double value) : value_(value) {}
  PreferenceValue(int value) : value_(static_cast<double>(value)) {}
  PreferenceValue(std::string value) : value_(std::move(value)) {}
  PreferenceValue(const char* value) : value_(std::string(value)) {}
  PreferenceValue(Array value) : value_(std::move(value)) {}
  static PreferenceValue stringArray(const std::vector<std::string>& strings);

  std::optional<bool> asBool() const;
  std::optional<double> asNumber() const;
  std::optional<std::string> asString() const;
  const Array* asArray() const { return std::get_if<Array>(&value_); }
  // The elements when this is an array holding only strings.
  std::optional<std::vector<std::string>> asStringArray() const;

  bool operator==(const PreferenceValue&) const = default;

 private:
  std::variant<bool, double, std::string, Array> value_;
};

// The user's preferences. Main thread only. Reading a key that holds nothing the system can
// represent gives nothing; writing is the store's concern and reports nothing back.
class Preferences {
 public:
  virtual ~Preferences() = default;
  virtual std::optional<PreferenceValue> value(std::string_view key) const = 0;
  virtual void setValue(std::string_view key, PreferenceValue value) = 0;
};

}  // namespace nivora
