/*
 * Builds an index of Type=Application desktop entries by scanning each application folder
 * recursively, with later folders overriding earlier ones. It records the existence and
 * modification time of every visited folder so that isOutdated can detect changes. find is one map
 * lookup; the other lookups are linear passes in identifier order comparing names
 * case-insensitively, StartupWMClass, or the canonical executable.
 */
#include "platform/linux/desktop_entry_index.h"

#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>

#include "platform/linux/xdg_paths.h"

namespace nivora {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view suffix = ".desktop";
// Deep enough for every real layout, and an end to symbolic-link loops.
constexpr int maximumDepth = 8;

}  // namespace

// An unset or empty XDG_DATA_DIRS falls back to the defaults. The list is read highest precedence
// first and then reversed, so "/a:/b" gives /b/applications, /a/applications, and then the data
// home.
std::vector<fs::path> DesktopEntryIndex::applicationFolders() {
  std::vector<fs::path> dataFolders;
  const char* variable = std::getenv("XDG_DATA_DIRS");
  std::string_view list = variable && *variable ? variable : "/usr/local/share/:/usr/share/";
  while (!list.empty()) {
    const auto end = list.find(':');
    const std::string_view item = list.substr(0, end);
    // Relative entries are invalid by the XDG rules.
    if (!item.empty() && item.front() == '/') dataFolders.emplace_back(item);
    if (end == std::string_view::npos) break;
    list.remove_prefix(end + 1);
  }
  std::vector<fs::path> folders;
  for (auto folder = dataFolders.rbegin(); folder != dataFolders.rend(); ++folder) {
    folders.push_back(*folder / "applications");
  }
  folders.push_back(xdg::dataHome() / "applications");
  return folders;
}

DesktopEntryIndex::DesktopEntryIndex(std::vector<fs::path> folders) : folders_(std::move(folders)) {
  // Non-application entries are dropped only after every scan, so a later non-Application entry
  // still removes an earlier Application with the same ID.
  for (const auto& folder : folders_) scan(folder, folder, "", 0);
  std::erase_if(entries_, [](const auto& item) { return !item.second.isApplication(); });
}

// st_mtim includes nanoseconds. A missing path or a non-folder records exists=false with a zero
// time.
DesktopEntryIndex::FolderState DesktopEntryIndex::stateOf(const fs::path& folder) {
  FolderState state{folder, false, {}};
  struct stat info{};
  if (::stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
    state.exists = true;
    state.modified = info.st_mtim;
  }
  return state;
}

void DesktopEntryIndex::scan(const fs::path& root, const fs::path& folder, const std::string& prefix, int depth) {
  // Every visited folder is recorded, even a missing one, so its later creation marks the index
  // outdated.
  scanned_.push_back(stateOf(folder));
  // Depth is 0 at each root, so folders down to depth 8 are read and deeper ones are only
  // recorded.
  if (!scanned_.back().exists || depth > maximumDepth) return;

  std::vector<fs::directory_entry> children;
  std::error_code error;
  // An error ends the listing quietly, but the children read before it are still used.
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    children.push_back(*it);
  }
  // A fixed order, so that the same files always give the same index.
  std::sort(children.begin(), children.end());
  for (const auto& child : children) {
    const std::string name = child.path().filename().string();
    std::error_code kindError;
    // is_directory follows symbolic links; maximumDepth bounds any loop that results.
    if (child.is_directory(kindError)) {
      // Subfolders form the ID: applications/kde4/dolphin.desktop is "kde4-dolphin".
      scan(root, child.path(), prefix + name + "-", depth + 1);
      continue;
    }
    // The name must be longer than ".desktop", so a file named just ".desktop" gives no ID.
    if (name.size() <= suffix.size() || !name.ends_with(suffix) || !child.is_regular_file(kindError)) continue;
    std::string identifier = prefix + name.substr(0, name.size() - suffix.size());
    auto entry = readDesktopEntry(child.path(), identifier);
    if (!entry) continue;
    // Hidden=true erases any earlier entry with this ID, but a later folder can add it back.
    if (entry->hidden) {
      entries_.erase(identifier);
      continue;
    }
    entries_.insert_or_assign(std::move(identifier), std::move(*entry));
  }
}

const DesktopEntry* DesktopEntryIndex::find(std::string_view identifier) const {
  const auto found = entries_.find(identifier);
  return found == entries_.end() ? nullptr : &found->second;
}

// An exact match wins. Otherwise the first key in map order that strcasecmp finds equal is
// returned, so "Gedit" finds "gedit".
const DesktopEntry* DesktopEntryIndex::findIgnoringCase(std::string_view identifier) const {
  if (const auto* exact = find(identifier)) return exact;
  const std::string wanted(identifier);
  for (const auto& [key, entry] : entries_) {
    if (::strcasecmp(key.c_str(), wanted.c_str()) == 0) return &entry;
  }
  return nullptr;
}

const DesktopEntry* DesktopEntryIndex::findByStartupWMClass(std::string_view windowClass) const {
  // An empty class never matches, not even an entry whose StartupWMClass is empty.
  if (windowClass.empty()) return nullptr;
  for (const auto& [key, entry] : entries_) {
    if (entry.startupWMClass == windowClass) return &entry;
  }
  return nullptr;
}

const DesktopEntry* DesktopEntryIndex::findByExecutable(const fs::path& executable) const {
  if (executable.empty()) return nullptr;
  std::error_code error;
  // The probe is canonicalized to match executablePath; a path that no longer exists gives
  // nothing.
  const fs::path wanted = fs::canonical(executable, error);
  if (error) return nullptr;
  for (const auto& [key, entry] : entries_) {
    if (entry.executablePath == wanted) return &entry;
  }
  return nullptr;
}

// Compares each recorded folder's existence and nanosecond modification time. Adding, removing or
// renaming a file changes its folder's time, but editing a file in place does not.
bool DesktopEntryIndex::isOutdated() const {
  for (const auto& before : scanned_) {
    const FolderState now = stateOf(before.path);
    if (now.exists != before.exists || now.modified.tv_sec != before.modified.tv_sec ||
        now.modified.tv_nsec != before.modified.tv_nsec) {
      return true;
    }
  }
  return false;
}

}  // namespace nivora
