/*
 * Keeps the program's login item as an XDG autostart desktop entry. forThisProgram pairs the entry
 * path under the config folder with the executable found through /proc/self/exe. status reads
 * whether the entry exists and its switch-off keys. registerItem builds the entry with a GKeyFile
 * and writes it with writeFileAtomically, and unregisterItem deletes it.
 * openSystemSettingsLoginItems launches the desktop's own startup settings tool, else opens the
 * autostart folder.
 */
#include "platform/linux/xdg_autostart.h"

#include <glib.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/linux/atomic_file.h"
#include "platform/linux/process_launch.h"
#include "platform/linux/xdg_paths.h"

namespace nivora {

namespace fs = std::filesystem;

namespace {

// The entry exists, but the user or a settings tool switched it off.
bool isSwitchedOff(const fs::path& file) {
  GKeyFile* entry = g_key_file_new();
  bool off = false;
  // A file that cannot be loaded as a key file counts as switched on.
  if (g_key_file_load_from_file(entry, file.c_str(), G_KEY_FILE_NONE, nullptr)) {
    // A missing key, or a value that is not a boolean, yields the fallback.
    const auto boolean = [&](const char* key, bool fallback) {
      GError* error = nullptr;
      const bool value = g_key_file_get_boolean(entry, "Desktop Entry", key, &error);
      if (error) {
        g_error_free(error);
        return fallback;
      }
      return value;
    };
    off = boolean("Hidden", false) || !boolean("X-GNOME-Autostart-enabled", true);
  }
  g_key_file_free(entry);
  return off;
}

std::optional<fs::path> ownExecutable() {
  std::error_code error;
  auto path = fs::read_symlink("/proc/self/exe", error);
  // A link target that no longer exists, as after the binary was removed, leaves the executable
  // unknown.
  if (error || !fs::exists(path, error)) return std::nullopt;
  return path;
}

}  // namespace

XdgAutostart::XdgAutostart(fs::path entryFile, std::optional<fs::path> executable)
    : entryFile_(std::move(entryFile)), executable_(std::move(executable)) {}

XdgAutostart XdgAutostart::forThisProgram() { return XdgAutostart(defaultEntryFile(), ownExecutable()); }

fs::path XdgAutostart::defaultEntryFile() {
  return xdg::configHome() / "autostart" / (std::string(xdg::programIdentifier) + ".desktop");
}

std::string XdgAutostart::execLine(const fs::path& executable) {
  // Desktop-entry quoting: the argument in double quotes with ", `, $ and \ escaped; a literal %
  // is written %% since field codes begin with it. The key-file layer then escapes backslashes
  // once more, which g_key_file_set_string does for us.
  std::string quoted = "\"";
  // For example /opt/a$b%c becomes "/opt/a\$b%%c", quotes included; other characters pass
  // unchanged.
  for (const char character : executable.string()) {
    if (character == '"' || character == '`' || character == '$' || character == '\\') quoted += '\\';
    if (character == '%') quoted += '%';
    quoted += character;
  }
  return quoted + "\"";
}

int XdgAutostart::status() const {
  // A missing executable is reported before the entry file is looked at.
  if (!executable_) return static_cast<int>(LoginItemStatus::notFound);
  std::error_code error;
  // An error while checking existence is treated like a missing entry.
  if (!fs::exists(entryFile_, error) || isSwitchedOff(entryFile_)) return static_cast<int>(LoginItemStatus::notRegistered);
  return static_cast<int>(LoginItemStatus::enabled);
}

std::expected<void, std::error_code> XdgAutostart::registerItem() {
  // Without a known executable nothing is written.
  if (!executable_) return std::unexpected(std::make_error_code(std::errc::no_such_file_or_directory));
  GKeyFile* entry = g_key_file_new();
  const char* group = "Desktop Entry";
  g_key_file_set_string(entry, group, "Type", "Application");
  g_key_file_set_string(entry, group, "Name", "Nivora Darodo");
  g_key_file_set_string(entry, group, "Comment", "Face check in front of the applications you protect");
  g_key_file_set_string(entry, group, "Exec", execLine(*executable_).c_str());
  g_key_file_set_string(entry, group, "Icon", std::string(xdg::programIdentifier).c_str());
  g_key_file_set_boolean(entry, group, "Terminal", false);
  // No Hidden key is written and the enabled key is set, so status reads enabled after a
  // successful write.
  g_key_file_set_boolean(entry, group, "X-GNOME-Autostart-enabled", true);
  gsize length = 0;
  gchar* contents = g_key_file_to_data(entry, &length, nullptr);
  const auto error = writeFileAtomically(entryFile_, std::string_view(contents, length),
                                         fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                             fs::perms::others_read,
                                         fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                             fs::perms::others_read | fs::perms::others_exec);
  // Both buffers are freed whether or not the write succeeded.
  g_free(contents);
  g_key_file_free(entry);
  if (error) return std::unexpected(error);
  return {};
}

std::expected<void, std::error_code> XdgAutostart::unregisterItem() {
  std::error_code error;
  // fs::remove reports no error for a file that does not exist, so unregistering twice succeeds.
  fs::remove(entryFile_, error);
  if (error) return std::unexpected(error);
  return {};
}

void XdgAutostart::openSystemSettingsLoginItems() {
  const char* desktops = std::getenv("XDG_CURRENT_DESKTOP");
  const std::string current = desktops ? desktops : "";
  struct Settings {
    const char* desktop;
    std::vector<std::string> command;
  };
  const Settings known[] = {
      {"KDE", {"systemsettings", "kcm_autostart"}},
      {"XFCE", {"xfce4-session-settings"}},
      {"MATE", {"mate-session-properties"}},
      {"X-Cinnamon", {"cinnamon-settings", "startup"}},
      {"GNOME", {"gnome-tweaks"}},
  };
  // Matching is by substring, in the order listed, so "ubuntu:GNOME" selects GNOME. A tool that is
  // not on the PATH, or whose launchDetached result does not test false, passes the search on to
  // the next desktop.
  for (const auto& settings : known) {
    if (current.find(settings.desktop) != std::string::npos && isProgramInPath(settings.command.front()) &&
        !launchDetached(settings.command)) {
      return;
    }
  }
  std::error_code error;
  // The folder is created first so that xdg-open has something to open; failures are ignored.
  fs::create_directories(entryFile_.parent_path(), error);
  launchDetached({"xdg-open", entryFile_.parent_path().string()});
}

}  // namespace nivora
