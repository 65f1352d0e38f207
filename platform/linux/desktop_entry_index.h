#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <ctime>

#include "platform/linux/desktop_entry.h"

namespace nivora {

// The installed applications' desktop entries, by desktop-file ID, read from the XDG application
// folders. A later folder's entry replaces an earlier one's under the same ID; an entry with
// Hidden=true removes what was found so far under its ID. Only Type=Application entries remain.
class DesktopEntryIndex {
 public:
  // Each $XDG_DATA_DIRS entry's "applications" folder, lowest precedence first, then
  // $XDG_DATA_HOME/applications.
  static std::vector<std::filesystem::path> applicationFolders();

  DesktopEntryIndex() = default;
  explicit DesktopEntryIndex(std::vector<std::filesystem::path> folders);

  const std::vector<std::filesystem::path>& folders() const { return folders_; }
  // In identifier order.
  const std::map<std::string, DesktopEntry, std::less<>>& entries() const { return entries_; }

  const DesktopEntry* find(std::string_view identifier) const;
  const DesktopEntry* findIgnoringCase(std::string_view identifier) const;
  // The first entry, in identifier order, whose StartupWMClass is exactly `windowClass`.
  const DesktopEntry* findByStartupWMClass(std::string_view windowClass) const;
  // The first entry, in identifier order, whose Exec program is `executable` (symbolic links
  // resolved on both sides).
  const DesktopEntry* findByExecutable(const std::filesystem::path& executable) const;

  // True when a folder read (or missing) at the scan has changed since: an application was
  // installed, removed or replaced.
  bool isOutdated() const;

 private:
  struct FolderState {
    std::filesystem::path path;
    bool exists = false;
    timespec modified{};
  };
  static FolderState stateOf(const std::filesystem::path& folder);
  void scan(const std::filesystem::path& root, const std::filesystem::path& folder, const std::string& prefix,
            int depth);

  std::vector<std::filesystem::path> folders_;
  std::vector<FolderState> scanned_;
  std::map<std::string, DesktopEntry, std::less<>> entries_;
};

}  // namespace nivora
