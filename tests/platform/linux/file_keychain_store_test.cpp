/*
 * Checks a file-backed keychain store that keeps one file per service and account pair and answers
 * with keychain status codes. It covers the add, copy, update and remove statuses and private
 * permissions. It also checks that no temporary files remain after a replacement, that every
 * service and account maps to a file directly inside the folder, that a file not in item format
 * reads as no value, and that the default folder follows XDG_DATA_HOME.
 */
#include "platform/linux/file_keychain_store.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "tests/doubles/scoped_environment.h"
#include "tests/doubles/temporary_directory.h"

namespace nivora::testing {
namespace {

namespace fs = std::filesystem;
namespace status = keychain_status;
using Bytes = std::vector<std::uint8_t>;

class FileKeychainStoreTest : public ::testing::Test {
 protected:
  TemporaryDirectory home;
  fs::path folder = home.path() / "data" / "viv.ududuverozed.prototype" / "keychain";
  // The folder does not exist yet; the store creates it on the first add.
  FileKeychainStore store{folder};
};

TEST_F(FileKeychainStoreTest, ItemLifecycleAndStatuses) {
  std::optional<Bytes> value;
  // Before any add, update and remove report itemNotFound just as copy does, so update never
  // creates an item.
  EXPECT_EQ(store.copy("svc", "acct", value), status::itemNotFound);
  EXPECT_EQ(store.update("svc", "acct", Bytes{1}), status::itemNotFound);
  EXPECT_EQ(store.remove("svc", "acct"), status::itemNotFound);

  EXPECT_EQ(store.add("svc", "acct", Bytes{0, 1, 0, 255}), status::success);
  // A second add does not overwrite: the copy below still returns the first bytes.
  EXPECT_EQ(store.add("svc", "acct", Bytes{2}), status::duplicateItem);
  EXPECT_EQ(store.copy("svc", "acct", value), status::success);
  EXPECT_EQ(value, (Bytes{0, 1, 0, 255}));
  EXPECT_EQ(store.copy("svc", "other", value), status::itemNotFound);

  // An empty byte vector is a stored value, distinct from a missing item: copy succeeds and
  // returns it empty.
  EXPECT_EQ(store.update("svc", "acct", Bytes{}), status::success);
  EXPECT_EQ(store.copy("svc", "acct", value), status::success);
  EXPECT_EQ(value, Bytes{});

  EXPECT_EQ(store.remove("svc", "acct"), status::success);
  EXPECT_EQ(store.copy("svc", "acct", value), status::itemNotFound);
}

TEST_F(FileKeychainStoreTest, FilesArePrivateAndReplacedAtomically) {
  ASSERT_EQ(store.add("svc", "acct", Bytes{1, 2, 3}), status::success);
  ASSERT_EQ(store.update("svc", "acct", Bytes{4}), status::success);
  struct stat folderStatus {};
  struct stat fileStatus {};
  ASSERT_EQ(::stat(folder.c_str(), &folderStatus), 0);
  ASSERT_EQ(::stat(store.itemPath("svc", "acct").c_str(), &fileStatus), 0);
  // Only the permission bits are compared: the folder is owner-only 0700 and the item 0600.
  EXPECT_EQ(folderStatus.st_mode & 0777, 0700u);
  EXPECT_EQ(fileStatus.st_mode & 0777, 0600u);
  // After an add and an update, the item file is the only entry, so any temporary file used for
  // the replacement was renamed away.
  std::vector<fs::path> entries(fs::directory_iterator(folder), fs::directory_iterator{});
  EXPECT_EQ(entries, std::vector<fs::path>{store.itemPath("svc", "acct")}) << "no temporary files left";
}

TEST_F(FileKeychainStoreTest, ServiceAndAccountCannotLeaveTheFolder) {
  // The pairs contain parent references, separators, an absolute path and empty strings. Every add
  // succeeds, so no two pairs share a file, since a shared file would make a later add return
  // duplicateItem.
  for (const auto& [service, account] : std::vector<std::pair<std::string, std::string>>{
           {"../../escape", "acct"}, {"svc", "/etc/passwd"}, {"a/b", ".."}, {"", ""}}) {
    const auto path = store.itemPath(service, account);
    EXPECT_EQ(path.parent_path(), folder) << service << " " << account;
    ASSERT_EQ(store.add(service, account, Bytes{1}), status::success);
  }
  EXPECT_FALSE(fs::exists(home.path() / "data" / "escape"));
}

TEST_F(FileKeychainStoreTest, AFileThatIsNotAnItemHoldsNoBytes) {
  ASSERT_EQ(store.add("svc", "acct", Bytes{1}), status::success);
  // Replaces the item with plain text that is not in the store's item format.
  std::ofstream(store.itemPath("svc", "acct"), std::ios::binary | std::ios::trunc) << "something else";
  // The value starts non-empty, so the check below shows that copy clears it: success, but no
  // bytes.
  std::optional<Bytes> value{Bytes{9}};
  EXPECT_EQ(store.copy("svc", "acct", value), status::success);
  EXPECT_FALSE(value);
}

TEST_F(FileKeychainStoreTest, ADefaultFolderFollowsXdgDataHome) {
  ScopedEnvironment data("XDG_DATA_HOME", (home.path() / "data").string());
  EXPECT_EQ(FileKeychainStore::defaultFolder(), folder);
}

}  // namespace
}  // namespace nivora::testing
