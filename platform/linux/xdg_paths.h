#pragma once

#include <filesystem>
#include <string_view>

namespace nivora::xdg {

// The program's own identifier, under which its files live.
inline constexpr std::string_view programIdentifier = "viv.ududuverozed.prototype";

// $XDG_CONFIG_HOME, else ~/.config (an absolute path, as the XDG rules require of the variable).
std::filesystem::path configHome();
// $XDG_DATA_HOME, else ~/.local/share.
std::filesystem::path dataHome();

}  // namespace nivora::xdg
