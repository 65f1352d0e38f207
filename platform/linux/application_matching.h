#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "platform/linux/desktop_entry_index.h"

namespace nivora {

// What a window and its process say about the application they belong to.
struct WindowClues {
  // _GTK_APPLICATION_ID
  std::optional<std::string> gtkApplicationId;
  // WM_CLASS: instance name, then class name.
  std::optional<std::string> classInstance;
  std::optional<std::string> className;
  // The process's executable (/proc/PID/exe).
  std::optional<std::filesystem::path> executable;
};

// The desktop entry of a window's application, tried in this order: the GTK application ID as a
// desktop ID; StartupWMClass equal to the WM_CLASS instance, then the class; a desktop ID equal to
// the instance, then the class, ignoring case; the Exec program equal to the process's executable.
// None when nothing matches: such an application has no bundle identifier.
const DesktopEntry* matchDesktopEntry(const DesktopEntryIndex& index, const WindowClues& clues);

}  // namespace nivora
