/*
 * Resolves the user's XDG config and data folders: the variable when it holds an absolute path,
 * else a fixed folder under the home directory.
 */
#include "platform/linux/xdg_paths.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>

namespace nivora::xdg {

namespace {

std::filesystem::path homeDirectory() {
  // HOME is used only when it is absolute; otherwise the password database supplies the home
  // directory.
  if (const char* home = std::getenv("HOME"); home && *home == '/') return home;
  if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_dir) return entry->pw_dir;
  // Callers receive an exception, never an empty path.
  throw std::runtime_error("The home directory of the current user cannot be found.");
}

// A relative value is invalid by the XDG rules and is ignored.
std::filesystem::path fromEnvironment(const char* variable, const char* fallbackUnderHome) {
  if (const char* value = std::getenv(variable); value && *value == '/') return value;
  return homeDirectory() / fallbackUnderHome;
}

}  // namespace

std::filesystem::path configHome() { return fromEnvironment("XDG_CONFIG_HOME", ".config"); }
std::filesystem::path dataHome() { return fromEnvironment("XDG_DATA_HOME", ".local/share"); }

}  // namespace nivora::xdg
