/*
 * Keeps preferences as an in-memory nlohmann::json object loaded once from the file, converting
 * between JSON and PreferenceValue on each read and write. Each setValue updates the object and
 * rewrites the whole file atomically. Before the first rewrite, it renames a file that did not
 * parse as an object out of the way.
 */
#include "platform/linux/json_preferences.h"

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "platform/linux/atomic_file.h"
#include "platform/linux/xdg_paths.h"

namespace nivora {

using Json = nlohmann::json;
namespace fs = std::filesystem;

struct JsonPreferences::Document {
  Json object = Json::object();
};

namespace {

std::optional<PreferenceValue> fromJson(const Json& json) {
  if (json.is_boolean()) return PreferenceValue(json.get<bool>());
  // Numbers always come back as double, whatever their JSON form.
  if (json.is_number()) return PreferenceValue(json.get<double>());
  if (json.is_string()) return PreferenceValue(json.get<std::string>());
  if (json.is_array()) {
    PreferenceValue::Array array;
    for (const auto& element : json) {
      auto value = fromJson(element);
      // One null or object element rejects the whole array, so [1, null] gives nothing.
      if (!value) return std::nullopt;
      array.push_back(std::move(*value));
    }
    return PreferenceValue(std::move(array));
  }
  return std::nullopt;  // null and objects are not preference values
}

// Anything that is not a bool, number or string is treated as an array.
Json toJson(const PreferenceValue& value) {
  if (auto boolean = value.asBool()) return *boolean;
  if (auto number = value.asNumber()) return *number;
  if (auto string = value.asString()) return *string;
  Json array = Json::array();
  for (const auto& element : *value.asArray()) array.push_back(toJson(element));
  return array;
}

// The first free name among file.corrupt, file.corrupt.1, file.corrupt.2, ...
fs::path corruptCopyName(const fs::path& file) {
  // With prefs.json.corrupt and prefs.json.corrupt.1 taken, this gives prefs.json.corrupt.2. An
  // error from exists counts the name as free.
  fs::path candidate = file;
  candidate += ".corrupt";
  std::error_code error;
  for (int index = 1; fs::exists(candidate, error); ++index) {
    candidate = file;
    candidate += ".corrupt." + std::to_string(index);
  }
  return candidate;
}

}  // namespace

JsonPreferences::JsonPreferences(fs::path file) : file_(std::move(file)), document_(std::make_unique<Document>()) {
  std::ifstream input(file_, std::ios::binary);
  if (!input) return;  // no file yet: empty preferences
  std::stringstream contents;
  contents << input.rdbuf();
  // Without exceptions, bad input parses to a discarded value, which is not an object. Valid JSON
  // that is not an object, such as [1], counts as corrupt too.
  Json parsed = Json::parse(contents.str(), nullptr, /*allow_exceptions=*/false);
  if (parsed.is_object()) {
    document_->object = std::move(parsed);
  } else {
    // The document stays empty; the file is moved only at the first setValue.
    keepCorruptFileAside_ = true;
  }
}

JsonPreferences::~JsonPreferences() = default;

fs::path JsonPreferences::defaultPath() { return xdg::configHome() / xdg::programIdentifier / "preferences.json"; }

std::optional<PreferenceValue> JsonPreferences::value(std::string_view key) const {
  const auto found = document_->object.find(key);
  if (found == document_->object.end()) return std::nullopt;
  return fromJson(*found);
}

void JsonPreferences::setValue(std::string_view key, PreferenceValue value) {
  // The change is made in memory even if the write below fails or is refused, so value() already
  // returns it.
  document_->object[std::string(key)] = toJson(value);
  if (keepCorruptFileAside_) {
    std::error_code error;
    fs::rename(file_, corruptCopyName(file_), error);
    if (error) {
      lastWriteError_ = error;  // never overwrite what could not be kept aside
      return;
    }
    keepCorruptFileAside_ = false;
  }
  // The file is written with a two-space indent and a trailing newline. Invalid UTF-8 in strings
  // is replaced instead of throwing.
  lastWriteError_ = writeFileAtomically(file_, document_->object.dump(2, ' ', false, Json::error_handler_t::replace) + "\n",
                                        fs::perms::owner_read | fs::perms::owner_write, fs::perms::owner_all);
}

}  // namespace nivora
