/*
 * Checks preferences stored as one JSON object in a file. A missing file reads as empty, and typed
 * values survive a reload. Keys the store cannot read stay in the file across writes. An
 * unreadable file is moved aside to a ".corrupt" name (numbered when that name is taken) on the
 * first write. Writes leave only a private file, and a failed write is reported while the value
 * stays in memory. The default path follows XDG_CONFIG_HOME, and AppProtectionSettings persists
 * through the store across a restart.
 */
#include "platform/linux/json_preferences.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "protection/app_protection_settings.h"
#include "tests/doubles/scoped_environment.h"
#include "tests/doubles/temporary_directory.h"

namespace nivora {
namespace {

namespace fs = std::filesystem;
using testing::ScopedEnvironment;
using testing::TemporaryDirectory;

std::string readFile(const fs::path& path) {
  std::ifstream input(path, std::ios::binary);
  std::stringstream contents;
  contents << input.rdbuf();
  return contents.str();
}

void writeFile(const fs::path& path, const std::string& contents) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << contents;
}

// Sorted so the comparison does not depend on the order in which the directory is listed.
std::vector<std::string> folderListing(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

class JsonPreferencesTest : public ::testing::Test {
 protected:
  TemporaryDirectory home;
  fs::path file = home.path() / "config" / "viv.ududuverozed.prototype" / "preferences.json";
};

TEST_F(JsonPreferencesTest, MissingFileReadsAsEmptyAndCreatesNothingUntilAWrite) {
  JsonPreferences preferences(file);
  EXPECT_EQ(preferences.value("appProtection.enabled"), std::nullopt);
  // Neither construction nor reading creates the folder.
  EXPECT_FALSE(fs::exists(file.parent_path()));
}

TEST_F(JsonPreferencesTest, ValuesKeepTheirTypesAcrossAWriteAndAReload) {
  {
    JsonPreferences preferences(file);
    preferences.setValue("flag", true);
    preferences.setValue("threshold", 11.5);
    preferences.setValue("name", "whenAppQuits");
    preferences.setValue("list", PreferenceValue::stringArray({"com.a", "com.b"}));
    // An array may mix strings, numbers and Booleans.
    preferences.setValue("mixed", PreferenceValue(PreferenceValue::Array{"a", 1, false}));
    EXPECT_FALSE(preferences.lastWriteError());
  }
  JsonPreferences reloaded(file);
  EXPECT_EQ(reloaded.value("flag"), PreferenceValue(true));
  EXPECT_EQ(reloaded.value("threshold"), PreferenceValue(11.5));
  EXPECT_EQ(reloaded.value("name"), PreferenceValue("whenAppQuits"));
  EXPECT_EQ(reloaded.value("list"), PreferenceValue::stringArray({"com.a", "com.b"}));
  EXPECT_EQ(reloaded.value("mixed"), PreferenceValue(PreferenceValue::Array{"a", 1, false}));
}

TEST_F(JsonPreferencesTest, ReadsWhatOtherToolsWroteAndKeepsKeysItDoesNotKnow) {
  writeFile(file, R"({"appProtection.enabled": "yes", "count": 3, "nested": {"a": [1, null]}, "nothing": null})");
  JsonPreferences preferences(file);
  EXPECT_EQ(preferences.value("appProtection.enabled"), PreferenceValue("yes"));
  EXPECT_EQ(preferences.value("count"), PreferenceValue(3));
  // A nested object and a null cannot be read as a value, yet the write below keeps both in the
  // file.
  EXPECT_EQ(preferences.value("nested"), std::nullopt);
  EXPECT_EQ(preferences.value("nothing"), std::nullopt);

  preferences.setValue("appProtection.enabled", true);
  const std::string written = readFile(file);
  EXPECT_NE(written.find(R"("nested")"), std::string::npos);
  // The test relies on the writer emitting a colon followed by one space.
  EXPECT_NE(written.find(R"("nothing": null)"), std::string::npos);
  EXPECT_EQ(JsonPreferences(file).value("appProtection.enabled"), PreferenceValue(true));
}

TEST_F(JsonPreferencesTest, UnreadableFileIsKeptAsideBeforeTheFirstWrite) {
  struct Case {
    std::string name;
    std::string contents;
  };
  // Truncated JSON, a top-level array, invalid UTF-8 and an empty file all count as unreadable.
  const Case cases[] = {
      {"truncated JSON", R"({"appProtection.enabled": tr)"},
      {"not an object", R"(["appProtection.enabled", true])"},
      {"not UTF-8", "{\"a\": \"\xff\xfe\"}"},
      {"empty file", ""},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    // Each case starts clean, so a ".corrupt" copy from the previous case does not push this one
    // to ".corrupt.1".
    fs::remove_all(file.parent_path());
    writeFile(file, testCase.contents);
    JsonPreferences preferences(file);
    EXPECT_EQ(preferences.value("appProtection.enabled"), std::nullopt);
    EXPECT_EQ(readFile(file), testCase.contents) << "reading alone changes nothing";

    preferences.setValue("appProtection.enabled", false);
    // The first write moves the old bytes unchanged to the ".corrupt" name and writes a fresh file
    // that holds only the new key.
    EXPECT_EQ(readFile(fs::path(file.string() + ".corrupt")), testCase.contents);
    EXPECT_EQ(JsonPreferences(file).value("appProtection.enabled"), PreferenceValue(false));
  }
}

TEST_F(JsonPreferencesTest, AnEarlierCorruptCopyIsNotOverwritten) {
  // ".corrupt" is already taken, so the unreadable "second" goes to ".corrupt.1" and "first" is
  // kept.
  writeFile(fs::path(file.string() + ".corrupt"), "first");
  writeFile(file, "second");
  JsonPreferences preferences(file);
  preferences.setValue("x", true);
  EXPECT_EQ(readFile(fs::path(file.string() + ".corrupt")), "first");
  EXPECT_EQ(readFile(fs::path(file.string() + ".corrupt.1")), "second");
}

TEST_F(JsonPreferencesTest, WritesAreAtomicAndPrivate) {
  JsonPreferences preferences(file);
  // Five successive writes, each replacing the whole file.
  for (int index = 0; index < 5; ++index) preferences.setValue("n", index);
  // Only the file itself: no temporary files left behind.
  EXPECT_EQ(folderListing(file.parent_path()), std::vector<std::string>{"preferences.json"});
  struct stat fileStatus {};
  struct stat folderStatus {};
  ASSERT_EQ(::stat(file.c_str(), &fileStatus), 0);
  ASSERT_EQ(::stat(file.parent_path().c_str(), &folderStatus), 0);
  EXPECT_EQ(fileStatus.st_mode & 0777, 0600u);
  EXPECT_EQ(folderStatus.st_mode & 0777, 0700u);
}

TEST_F(JsonPreferencesTest, AFailedWriteIsReportedAndKeepsTheValueInMemory) {
  // The folder cannot be created: a plain file stands where it should be.
  writeFile(home.path() / "blocked", "not a folder");
  // The parent path is a regular file, so creating the folder fails with not_a_directory.
  JsonPreferences preferences(home.path() / "blocked" / "preferences.json");
  preferences.setValue("kept", true);
  EXPECT_EQ(preferences.lastWriteError(), std::errc::not_a_directory);
  // The value remains readable from memory despite the failed write, and the blocking file is left
  // untouched.
  EXPECT_EQ(preferences.value("kept"), PreferenceValue(true));
  EXPECT_EQ(readFile(home.path() / "blocked"), "not a folder");
}

TEST_F(JsonPreferencesTest, DefaultPathFollowsXdgConfigHome) {
  {
    ScopedEnvironment config("XDG_CONFIG_HOME", (home.path() / "config").string());
    EXPECT_EQ(JsonPreferences::defaultPath(), file);
  }
  // A relative XDG_CONFIG_HOME is ignored; the fallback path ends in a .config folder, and only
  // that suffix is checked.
  ScopedEnvironment relative("XDG_CONFIG_HOME", "relative/ignored");
  EXPECT_NE(JsonPreferences::defaultPath().string().find("/.config/viv.ududuverozed.prototype/preferences.json"),
            std::string::npos);
}

TEST_F(JsonPreferencesTest, ProtectionSettingsSurviveARestartThroughTheFile) {
  {
    // Each setter writes through to the file, so the file already holds the settings when this
    // scope ends; relock timing is stored as the string "whenAppQuits".
    AppProtectionSettings settings(std::make_shared<JsonPreferences>(file));
    settings.setEnabled(true);
    settings.setProtected(true, "org.gnome.TextEditor");
    settings.setRelockTiming(AppRelockTiming::whenAppQuits);
  }
  EXPECT_NE(readFile(file).find(R"("appProtection.relockTiming": "whenAppQuits")"), std::string::npos);
  AppProtectionSettings restarted(std::make_shared<JsonPreferences>(file));
  EXPECT_TRUE(restarted.isEnabled());
  EXPECT_TRUE(restarted.isProtected("org.gnome.TextEditor"));
  EXPECT_EQ(restarted.relockTiming(), AppRelockTiming::whenAppQuits);
}

}  // namespace
}  // namespace nivora
