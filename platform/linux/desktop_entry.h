#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace nivora {

// What the program reads from one XDG desktop entry ([Desktop Entry] group).
struct DesktopEntry {
  // The desktop-file ID without ".desktop" ("org.gnome.TextEditor", "kde4-dolphin").
  std::string identifier;
  std::filesystem::path path;
  std::string type;
  // Name in the user's language, else the plain Name.
  std::optional<std::string> name;
  std::optional<std::string> icon;
  std::optional<std::string> startupWMClass;
  // The program Exec starts, as written (after an "env VAR=value" prefix).
  std::optional<std::string> execProgram;
  // That program found on PATH, with symbolic links resolved.
  std::optional<std::filesystem::path> executablePath;
  std::optional<std::string> tryExec;
  bool noDisplay = false;
  bool hidden = false;
  std::vector<std::string> onlyShowIn;
  std::vector<std::string> notShowIn;

  bool isApplication() const { return type == "Application"; }
};

// Reads one desktop entry with GLib's key-file parser; nothing when the file cannot be read or
// has no [Desktop Entry] group.
std::optional<DesktopEntry> readDesktopEntry(const std::filesystem::path& file, std::string identifier);

// A program name from Exec, found as the session would start it: a path as it is, a bare name on
// PATH. Symbolic links resolved.
std::optional<std::filesystem::path> findExecutable(const std::string& program);

}  // namespace nivora
