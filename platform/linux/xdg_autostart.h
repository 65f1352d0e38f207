#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "platform/login_item_service.h"

namespace nivora {

// The program's login item as an XDG autostart entry:
// $XDG_CONFIG_HOME/autostart/viv.ududuverozed.prototype.desktop.
class XdgAutostart final : public LoginItemService {
 public:
  // `executable`: the program to start at login; absent when it cannot be located.
  XdgAutostart(std::filesystem::path entryFile, std::optional<std::filesystem::path> executable);
  // For the running program: its own executable and the entry under the user's config folder.
  static XdgAutostart forThisProgram();
  static std::filesystem::path defaultEntryFile();

  // enabled when the entry exists and is not hidden or switched off; not found when the
  // program's executable cannot be located; requires approval never happens here.
  int status() const override;
  std::expected<void, std::error_code> registerItem() override;
  std::expected<void, std::error_code> unregisterItem() override;
  // The desktop's startup-programs settings where one is known, else the autostart folder.
  void openSystemSettingsLoginItems() override;

  // The Exec value that starts `executable`, quoted as desktop entries require.
  static std::string execLine(const std::filesystem::path& executable);

 private:
  std::filesystem::path entryFile_;
  std::optional<std::filesystem::path> executable_;
};

}  // namespace nivora
