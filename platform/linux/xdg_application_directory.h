#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/application_directory.h"

namespace nivora {

struct DesktopEntry;

// The installed applications of an XDG desktop: the desktop entries of the application folders
// (lowest precedence first, a later folder's entry replacing an earlier one's under the same
// desktop-file ID, Hidden=true removing it). An entry is listed unless it is not
// Type=Application, has NoDisplay=true, is not shown in $XDG_CURRENT_DESKTOP
// (OnlyShowIn/NotShowIn) or names a TryExec program that is not installed. Its display name is
// the localized Name, else Name, else the file name without ".desktop". Names are ordered by the
// ICU collation of the user's locale, with digit runs compared by value, ignoring case.
class XdgApplicationDirectory final : public ApplicationDirectory {
 public:
  struct Options {
    std::vector<std::filesystem::path> folders;
    // $XDG_CURRENT_DESKTOP as read when the directory is made: a colon-separated list.
    std::string currentDesktop;
    // An ICU locale name ("de_DE", "en_US"); empty for the root locale.
    std::string collationLocale;
  };

  explicit XdgApplicationDirectory(Options options);
  ~XdgApplicationDirectory() override;
  // The folders, desktop and locale of this session's environment.
  static Options optionsFromEnvironment();
  // The collation locale of the environment: LC_ALL, else LC_COLLATE, else LANG, without the
  // encoding; empty for C and POSIX.
  static std::string collationLocaleFromEnvironment();

  std::vector<ProtectedApplication> installedApplications() override;
  std::optional<ProtectedApplication> applicationAt(const std::string& location) override;
  bool namePrecedes(const std::string& a, const std::string& b) const override;

  // Whether the desktop would list this entry in its menus (the skips above, Hidden included).
  bool isListed(const DesktopEntry& entry) const;
  static std::string displayName(const DesktopEntry& entry);

 private:
  // The desktop-file ID of an entry file: its path below an application folder with "/" as "-",
  // else its file name; without ".desktop".
  std::string identifierOf(const std::filesystem::path& file) const;

  Options options_;
  std::vector<std::string> desktops_;
  struct Collation;
  std::unique_ptr<Collation> collation_;
};

}  // namespace nivora
