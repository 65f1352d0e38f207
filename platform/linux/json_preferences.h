#pragma once

#include <filesystem>
#include <memory>
#include <system_error>

#include "platform/preferences.h"

namespace nivora {

// Preferences kept as one JSON object in a file, read once when created and written atomically on
// every change. Keys the program does not know are kept as they are. A file that cannot be read
// as a JSON object counts as empty and is moved aside (with a ".corrupt" suffix) before the first
// write, so that nothing is lost silently.
class JsonPreferences final : public Preferences {
 public:
  explicit JsonPreferences(std::filesystem::path file);
  ~JsonPreferences() override;

  // $XDG_CONFIG_HOME/viv.ududuverozed.prototype/preferences.json
  static std::filesystem::path defaultPath();

  std::optional<PreferenceValue> value(std::string_view key) const override;
  void setValue(std::string_view key, PreferenceValue value) override;

  const std::filesystem::path& path() const { return file_; }
  // The outcome of the last write, for diagnosis.
  std::error_code lastWriteError() const { return lastWriteError_; }

 private:
  struct Document;
  std::filesystem::path file_;
  std::unique_ptr<Document> document_;
  bool keepCorruptFileAside_ = false;
  std::error_code lastWriteError_;
};

}  // namespace nivora
