/*
 * Lists the applications whose desktop entries a desktop would show, and orders their names. The
 * constructor splits the desktop list and builds an ICU collator once. installedApplications reads
 * a fresh DesktopEntryIndex of the folders on each call, keeps what isListed accepts and names
 * each entry with displayName. applicationAt checks a single absolute entry path, taking its ID
 * from identifierOf. namePrecedes compares names through the collator, else by bytes.
 */
#include "platform/linux/xdg_application_directory.h"

#include <unicode/coll.h>
#include <unicode/locid.h>

#include <algorithm>
#include <cstdlib>

#include "platform/linux/desktop_entry.h"
#include "platform/linux/desktop_entry_index.h"

namespace nivora {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view suffix = ".desktop";

// Empty items are dropped: "ubuntu:GNOME" gives {"ubuntu", "GNOME"}, "A::B:" gives {"A", "B"} and
// an empty string gives no items.
std::vector<std::string> splitList(const std::string& list) {
  std::vector<std::string> items;
  std::size_t start = 0;
  while (start <= list.size()) {
    const auto end = list.find(':', start);
    std::string item = list.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (!item.empty()) items.push_back(std::move(item));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return items;
}

bool intersects(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  return std::any_of(a.begin(), a.end(), [&](const std::string& item) {
    return std::find(b.begin(), b.end(), item) != b.end();
  });
}

}  // namespace

struct XdgApplicationDirectory::Collation {
  std::unique_ptr<icu::Collator> collator;
};

// desktops_ is read from options_, not from the moved-from parameter; this relies on options_
// being declared before desktops_.
XdgApplicationDirectory::XdgApplicationDirectory(Options options)
    : options_(std::move(options)), desktops_(splitList(options_.currentDesktop)), collation_(std::make_unique<Collation>()) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Locale locale = options_.collationLocale.empty() ? icu::Locale::getRoot()
                                                              : icu::Locale::createCanonical(options_.collationLocale.c_str());
  collation_->collator.reset(icu::Collator::createInstance(locale, status));
  // A failed or null collator for the requested locale falls back to the root locale; if that
  // fails too, the collator stays null.
  if (U_FAILURE(status) || !collation_->collator) {
    status = U_ZERO_ERROR;
    collation_->collator.reset(icu::Collator::createInstance(icu::Locale::getRoot(), status));
  }
  if (collation_->collator) {
    // Secondary strength: letter case is ignored, accents are not. Digit runs compare by value.
    collation_->collator->setStrength(icu::Collator::SECONDARY);
    // ICU calls do nothing when handed a status that already holds a failure, so the status is
    // cleared first.
    status = U_ZERO_ERROR;
    collation_->collator->setAttribute(UCOL_NUMERIC_COLLATION, UCOL_ON, status);
  }
}

XdgApplicationDirectory::~XdgApplicationDirectory() = default;

std::string XdgApplicationDirectory::collationLocaleFromEnvironment() {
  std::string name;
  for (const char* variable : {"LC_ALL", "LC_COLLATE", "LANG"}) {
    const char* value = std::getenv(variable);
    if (value && *value) {
      name = value;
      break;
    }
  }
  // "de_DE.UTF-8@euro" → "de_DE@euro"
  if (const auto dot = name.find('.'); dot != std::string::npos) {
    const auto at = name.find('@', dot);
    // For example "en_US.UTF-8" becomes "en_US".
    name = name.substr(0, dot) + (at == std::string::npos ? "" : name.substr(at));
  }
  if (name == "C" || name == "POSIX") return {};
  return name;
}

XdgApplicationDirectory::Options XdgApplicationDirectory::optionsFromEnvironment() {
  Options options;
  options.folders = DesktopEntryIndex::applicationFolders();
  if (const char* desktop = std::getenv("XDG_CURRENT_DESKTOP")) options.currentDesktop = desktop;
  options.collationLocale = collationLocaleFromEnvironment();
  return options;
}

bool XdgApplicationDirectory::isListed(const DesktopEntry& entry) const {
  if (!entry.isApplication() || entry.hidden || entry.noDisplay) return false;
  // As GLib decides: without a current desktop, an entry limited to some desktops is not shown.
  if (!entry.onlyShowIn.empty() && !intersects(entry.onlyShowIn, desktops_)) return false;
  // With no current desktop, desktops_ is empty and NotShowIn hides nothing.
  if (intersects(entry.notShowIn, desktops_)) return false;
  if (entry.tryExec && !findExecutable(*entry.tryExec)) return false;
  return true;
}

std::string XdgApplicationDirectory::displayName(const DesktopEntry& entry) {
  if (entry.name) return *entry.name;
  // Without a Name, "org.example.Tool.desktop" lists as "org.example.Tool".
  std::string file = entry.path.filename().string();
  if (file.ends_with(suffix)) file.resize(file.size() - suffix.size());
  return file;
}

std::vector<ProtectedApplication> XdgApplicationDirectory::installedApplications() {
  const DesktopEntryIndex index(options_.folders);
  std::vector<ProtectedApplication> applications;
  for (const auto& [identifier, entry] : index.entries()) {
    if (!isListed(entry)) continue;
    applications.push_back({identifier, displayName(entry), entry.path.string()});
  }
  return applications;
}

std::string XdgApplicationDirectory::identifierOf(const fs::path& file) const {
  const fs::path normal = file.lexically_normal();
  std::string identifier;
  for (const auto& folder : options_.folders) {
    // The comparison is lexical only, so symlinked folders are not resolved.
    const fs::path relative = normal.lexically_relative(folder.lexically_normal());
    // An empty result means the paths share no root, and a leading ".." means the file lies
    // outside this folder; either way the folder is skipped.
    if (relative.empty() || *relative.begin() == "..") continue;
    // The loop does not stop at a match, so with nested folders the last matching folder decides:
    // /usr/share/applications/kde4/foo.desktop under /usr/share/applications gives "kde4-foo".
    identifier = relative.string();
    std::replace(identifier.begin(), identifier.end(), '/', '-');
  }
  if (identifier.empty()) identifier = normal.filename().string();
  if (identifier.ends_with(suffix)) identifier.resize(identifier.size() - suffix.size());
  return identifier;
}

std::optional<ProtectedApplication> XdgApplicationDirectory::applicationAt(const std::string& location) {
  const fs::path file(location);
  // Relative paths and other extensions are rejected before anything is read.
  if (!file.is_absolute() || file.extension() != suffix) return std::nullopt;
  const auto entry = readDesktopEntry(file, identifierOf(file));
  if (!entry || !isListed(*entry)) return std::nullopt;
  return ProtectedApplication{entry->identifier, displayName(*entry), location};
}

// Only UCOL_LESS counts as preceding, so names that differ only in case, such as "firefox" and
// "Firefox", compare equal and neither precedes the other.
bool XdgApplicationDirectory::namePrecedes(const std::string& a, const std::string& b) const {
  if (!collation_->collator) return a < b;
  UErrorCode status = U_ZERO_ERROR;
  const UCollationResult result = collation_->collator->compareUTF8(a, b, status);
  if (U_FAILURE(status)) return a < b;
  return result == UCOL_LESS;
}

}  // namespace nivora
