#pragma once

#include <filesystem>
#include <string_view>
#include <system_error>

namespace nivora {

// Replaces `path` with `contents` so that readers see either the old file or the whole new one:
// the bytes go to a temporary file in the same folder, are flushed to disk, and the temporary
// file is renamed over the target. The folder is created (with `folderMode`) when missing; the
// file gets `fileMode`.
std::error_code writeFileAtomically(const std::filesystem::path& path, std::string_view contents,
                                    std::filesystem::perms fileMode, std::filesystem::perms folderMode);

}  // namespace nivora
