/*
 * PreferenceValue's typed readers give the held value only when the variant holds exactly that
 * type, so a number is never read as a Boolean or a string.
 */
#include "platform/preferences.h"

namespace nivora {

PreferenceValue PreferenceValue::stringArray(const std::vector<std::string>& strings) {
  Array array;
  array.reserve(strings.size());
  for (const auto& string : strings) array.emplace_back(string);
  return PreferenceValue(std::move(array));
}

std::optional<bool> PreferenceValue::asBool() const {
  if (const auto* value = std::get_if<bool>(&value_)) return *value;
  return std::nullopt;
}

std::optional<double> PreferenceValue::asNumber() const {
  if (const auto* value = std::get_if<double>(&value_)) return *value;
  return std::nullopt;
}

std::optional<std::string> PreferenceValue::asString() const {
  if (const auto* value = std::get_if<std::string>(&value_)) return *value;
  return std::nullopt;
}

std::optional<std::vector<std::string>> PreferenceValue::asStringArray() const {
  // Not an array: nothing. An empty array gives an empty vector, not nothing.
  const auto* array = asArray();
  if (!array) return std::nullopt;
  std::vector<std::string> strings;
  strings.reserve(array->size());
  for (const auto& element : *array) {
    auto string = element.asString();
    // A single non-string element, as in ["a", 2.0], fails the whole read instead of giving ["a"].
    if (!string) return std::nullopt;
    strings.push_back(std::move(*string));
  }
  return strings;
}

}  // namespace nivora
