/*
 * Replaces a file whole. Missing folders are created from the root down, and the bytes go to a
 * hidden temporary file beside the target. The temporary file is synced and renamed over the
 * target, and then the folder is synced. Failures come back as std::error_code values built from
 * errno.
 */
#include "platform/linux/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace nivora {

namespace {

std::error_code lastError() { return {errno, std::generic_category()}; }

// An empty path, such as the parent of a bare file name, counts as done. EEXIST from a concurrent
// creator is not an error.
std::error_code createFolders(const std::filesystem::path& folder, std::filesystem::perms mode) {
  if (folder.empty()) return {};
  std::error_code error;
  if (std::filesystem::is_directory(folder, error)) return {};
  if (auto parentError = createFolders(folder.parent_path(), mode)) return parentError;
  if (::mkdir(folder.c_str(), static_cast<mode_t>(mode)) != 0 && errno != EEXIST) return lastError();
  return {};
}

// write may store fewer bytes than asked, so the loop resumes after the part written and retries
// on EINTR.
std::error_code writeAll(int descriptor, std::string_view contents) {
  while (!contents.empty()) {
    const ssize_t written = ::write(descriptor, contents.data(), contents.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return lastError();
    }
    contents.remove_prefix(static_cast<std::size_t>(written));
  }
  return {};
}

}  // namespace

std::error_code writeFileAtomically(const std::filesystem::path& path, std::string_view contents,
                                    std::filesystem::perms fileMode, std::filesystem::perms folderMode) {
  const auto folder = path.parent_path();
  if (auto error = createFolders(folder, folderMode)) return error;

  // The temporary file stays in the same folder so that rename does not cross file systems.
  // mkostemp replaces the six Xs with unique characters.
  std::string temporary = (folder / ("." + path.filename().string() + ".XXXXXX")).string();
  const int descriptor = ::mkostemp(temporary.data(), O_CLOEXEC);
  if (descriptor < 0) return lastError();

  std::error_code error;
  // fchmod sets the exact mode, so the process umask does not narrow it.
  if (::fchmod(descriptor, static_cast<mode_t>(fileMode)) != 0) error = lastError();
  if (!error) error = writeAll(descriptor, contents);
  if (!error && ::fsync(descriptor) != 0) error = lastError();
  // close is always called, but its error counts only when nothing failed before, so the first
  // error wins.
  if (::close(descriptor) != 0 && !error) error = lastError();
  if (!error && ::rename(temporary.c_str(), path.c_str()) != 0) error = lastError();
  // On any failure the temporary file is removed, and the target is left as it was.
  if (error) {
    ::unlink(temporary.c_str());
    return error;
  }
  // Make the rename itself durable.
  if (const int folderDescriptor = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      folderDescriptor >= 0) {
    ::fsync(folderDescriptor);
    ::close(folderDescriptor);
  }
  return {};
}

}  // namespace nivora
