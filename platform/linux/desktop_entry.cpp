/*
 * Reads one desktop entry with GLib's GKeyFile, copies the fields the program uses into a
 * DesktopEntry, and resolves the Exec program to a canonical executable path. GLib-allocated
 * strings and lists are held in unique_ptrs with matching deleters, so every early return frees
 * them. A missing key becomes an empty optional, an empty list or false, so an entry with few keys
 * is still returned.
 */
#include "platform/linux/desktop_entry.h"

#include <glib.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string_view>

namespace nivora {

namespace {

constexpr const char* group = G_KEY_FILE_DESKTOP_GROUP;

struct KeyFileDeleter {
  void operator()(GKeyFile* file) const { g_key_file_free(file); }
};
struct StringDeleter {
  void operator()(gchar* text) const { g_free(text); }
};
struct StringListDeleter {
  void operator()(gchar** list) const { g_strfreev(list); }
};

// A missing key or an unreadable value gives nothing, not an error; GLib's error detail is not
// requested.
std::optional<std::string> stringValue(GKeyFile* file, const char* key) {
  std::unique_ptr<gchar, StringDeleter> value(g_key_file_get_string(file, group, key, nullptr));
  if (!value) return std::nullopt;
  return std::string(value.get());
}

std::optional<std::string> localizedValue(GKeyFile* file, const char* key) {
  // A null locale means the user's languages, as GLib reads them from the environment.
  std::unique_ptr<gchar, StringDeleter> value(g_key_file_get_locale_string(file, group, key, nullptr, nullptr));
  if (!value) return std::nullopt;
  return std::string(value.get());
}

// Any error, including a missing key or a value other than true or false, counts as false.
bool booleanValue(GKeyFile* file, const char* key) {
  GError* error = nullptr;
  const gboolean value = g_key_file_get_boolean(file, group, key, &error);
  if (error) {
    g_error_free(error);
    return false;
  }
  return value;
}

// Empty items are dropped, and a missing key gives an empty list.
std::vector<std::string> listValue(GKeyFile* file, const char* key) {
  std::vector<std::string> values;
  std::unique_ptr<gchar*, StringListDeleter> list(g_key_file_get_string_list(file, group, key, nullptr, nullptr));
  if (!list) return values;
  for (gchar** item = list.get(); *item; ++item) {
    if (**item) values.emplace_back(*item);
  }
  return values;
}

// The program of an Exec line: its first argument, after the common "env VAR=value ..." prefix.
std::optional<std::string> execProgramOf(const std::string& exec) {
  gint count = 0;
  gchar** arguments = nullptr;
  // Parsing follows shell quoting rules; unbalanced quotes or an empty line fail and give nothing.
  if (!g_shell_parse_argv(exec.c_str(), &count, &arguments, nullptr)) return std::nullopt;
  // Ownership is taken only after a successful parse, because `arguments` is set only then.
  std::unique_ptr<gchar*, StringListDeleter> owned(arguments);
  gint index = 0;
  // Skips "env" and each following argument that contains '=', so "env LANG=C gedit %U" yields
  // "gedit", and a bare "env" yields nothing.
  if (index < count && std::string_view(arguments[index]) == "env") {
    ++index;
    while (index < count && std::string_view(arguments[index]).find('=') != std::string_view::npos) ++index;
  }
  if (index >= count) return std::nullopt;
  return std::string(arguments[index]);
}

}  // namespace

std::optional<std::filesystem::path> findExecutable(const std::string& program) {
  namespace fs = std::filesystem;
  if (program.empty()) return std::nullopt;
  // A candidate counts when it is executable and not a folder. The result is canonical, so
  // symbolic links are resolved and the path can be compared with other canonical paths.
  const auto resolve = [](const fs::path& candidate) -> std::optional<fs::path> {
    std::error_code error;
    if (::access(candidate.c_str(), X_OK) != 0 || fs::is_directory(candidate, error)) return std::nullopt;
    auto canonical = fs::canonical(candidate, error);
    if (error) return std::nullopt;
    return canonical;
  };
  // A name with a slash is used only when it is absolute. A bare name is tried in each absolute
  // PATH folder in order, and the first hit wins.
  if (program.find('/') != std::string::npos) {
    return fs::path(program).is_absolute() ? resolve(program) : std::nullopt;
  }
  const char* path = std::getenv("PATH");
  // Without PATH a fixed default list is searched; a set but empty PATH searches nothing.
  std::string_view folders = path ? path : "/usr/local/bin:/usr/bin:/bin";
  while (!folders.empty()) {
    const auto end = folders.find(':');
    const std::string_view folder = folders.substr(0, end);
    // Relative PATH entries depend on the working folder of the moment; they are not followed.
    if (!folder.empty() && folder.front() == '/') {
      if (auto found = resolve(fs::path(folder) / program)) return found;
    }
    // Empty items between colons are skipped, and the last item has no trailing colon.
    if (end == std::string_view::npos) break;
    folders.remove_prefix(end + 1);
  }
  return std::nullopt;
}

std::optional<DesktopEntry> readDesktopEntry(const std::filesystem::path& file, std::string identifier) {
  std::unique_ptr<GKeyFile, KeyFileDeleter> keyFile(g_key_file_new());
  GError* error = nullptr;
  // GLib sets the error whenever loading fails, so it must be freed before returning nothing.
  if (!g_key_file_load_from_file(keyFile.get(), file.c_str(), G_KEY_FILE_NONE, &error)) {
    g_error_free(error);
    return std::nullopt;
  }
  GKeyFile* values = keyFile.get();
  if (!g_key_file_has_group(values, group)) return std::nullopt;

  DesktopEntry entry;
  entry.identifier = std::move(identifier);
  entry.path = file;
  // A missing Type leaves type empty, which isApplication rejects.
  entry.type = stringValue(values, G_KEY_FILE_DESKTOP_KEY_TYPE).value_or("");
  entry.name = localizedValue(values, G_KEY_FILE_DESKTOP_KEY_NAME);
  entry.icon = localizedValue(values, G_KEY_FILE_DESKTOP_KEY_ICON);
  // An empty Icon value counts as no icon.
  if (entry.icon && entry.icon->empty()) entry.icon.reset();
  entry.startupWMClass = stringValue(values, G_KEY_FILE_DESKTOP_KEY_STARTUP_WM_CLASS);
  if (const auto exec = stringValue(values, G_KEY_FILE_DESKTOP_KEY_EXEC)) entry.execProgram = execProgramOf(*exec);
  // The PATH lookup happens at read time, so executablePath reflects PATH and the installed files
  // as they were during the scan.
  if (entry.execProgram) entry.executablePath = findExecutable(*entry.execProgram);
  entry.tryExec = stringValue(values, G_KEY_FILE_DESKTOP_KEY_TRY_EXEC);
  entry.noDisplay = booleanValue(values, G_KEY_FILE_DESKTOP_KEY_NO_DISPLAY);
  entry.hidden = booleanValue(values, G_KEY_FILE_DESKTOP_KEY_HIDDEN);
  entry.onlyShowIn = listValue(values, G_KEY_FILE_DESKTOP_KEY_ONLY_SHOW_IN);
  entry.notShowIn = listValue(values, G_KEY_FILE_DESKTOP_KEY_NOT_SHOW_IN);
  return entry;
}

}  // namespace nivora
