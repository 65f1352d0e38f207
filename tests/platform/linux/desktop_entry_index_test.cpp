/*
 * Checks the index of desktop entries built from a list of application folders. It covers how
 * folders are ordered from the XDG variables, how a later folder's entry with the same identifier
 * replaces or removes an earlier one, and which files the index drops. It also checks which keys
 * an entry keeps, whether the index notices files added after its scan, and how window clues pick
 * an entry. Each test writes entry files under a temporary directory into three folders, which the
 * index receives in the order system, local, home.
 */
#include "platform/linux/desktop_entry_index.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>

#include "platform/linux/application_matching.h"
#include "tests/doubles/scoped_environment.h"
#include "tests/doubles/temporary_directory.h"

namespace nivora {
namespace {

namespace fs = std::filesystem;
using testing::ScopedEnvironment;
using testing::TemporaryDirectory;

class DesktopEntryIndexTest : public ::testing::Test {
 protected:
  void write(const fs::path& file, const std::string& body) {
    fs::create_directories(file.parent_path());
    // Every file starts with the group header, so the body only has to supply keys; a body that
    // breaks the group syntax makes the whole file unreadable.
    std::ofstream(file) << "[Desktop Entry]\n" << body;
  }
  void application(const fs::path& file, const std::string& name, const std::string& extra = "") {
    write(file, "Type=Application\nName=" + name + "\nExec=" + name + "\n" + extra);
  }
  // Order matters: a later folder wins for the same identifier, so home overrides local, which
  // overrides system.
  DesktopEntryIndex index() const { return DesktopEntryIndex({system, local, home}); }

  TemporaryDirectory directory;
  fs::path system = directory.path() / "usr" / "share" / "applications";
  fs::path local = directory.path() / "usr" / "local" / "share" / "applications";
  fs::path home = directory.path() / "home" / "applications";
};

TEST_F(DesktopEntryIndexTest, FoldersRunFromLowestPrecedenceToTheUsersOwn) {
  // XDG_DATA_DIRS lists its highest precedence first, so the result reverses it and appends
  // XDG_DATA_HOME last. Traced: "/opt/first", then "relative/ignored" (dropped as relative), then
  // "/usr/share/" (trailing slash gone) becomes /usr/share, /opt/first, then the home folder.
  ScopedEnvironment dirs("XDG_DATA_DIRS", "/opt/first:relative/ignored:/usr/share/");
  ScopedEnvironment data("XDG_DATA_HOME", "/users/someone/.local/share");
  EXPECT_EQ(DesktopEntryIndex::applicationFolders(),
            (std::vector<fs::path>{"/usr/share/applications", "/opt/first/applications",
                                   "/users/someone/.local/share/applications"}));
}

TEST_F(DesktopEntryIndexTest, IdentifiersPrecedenceHiddenAndTypes) {
  application(system / "org.example.Editor.desktop", "Editor");
  // A subfolder becomes part of the identifier, joined with a dash: kde4/dolphin.desktop is
  // "kde4-dolphin".
  application(system / "kde4" / "dolphin.desktop", "Dolphin");
  application(system / "org.example.Replaced.desktop", "Old");
  application(home / "org.example.Replaced.desktop", "New");
  application(system / "org.example.Removed.desktop", "Removed");
  // Hidden=true in a higher-precedence folder removes the system entry entirely, even though this
  // file has no Type or Name.
  write(local / "org.example.Removed.desktop", "Hidden=true\n");
  // A Link entry, a file with an unterminated group line and a non-.desktop file are all left out
  // of the index.
  write(system / "org.example.Link.desktop", "Type=Link\nName=Link\nURL=https://example.org\n");
  application(system / "org.example.NotShown.desktop", "NotShown", "NoDisplay=true\n");
  write(system / "broken.desktop", "Type=Application\n[unterminated\n");
  std::ofstream(system / "readme.txt") << "not an entry";

  const auto entries = index();
  std::vector<std::string> identifiers;
  // The identifiers come back in sorted order, which is what the expected list below relies on.
  for (const auto& [identifier, entry] : entries.entries()) identifiers.push_back(identifier);
  // Not shown in menus still identifies an application's windows; deciding what a list shows is
  // its reader's business.
  EXPECT_EQ(identifiers, (std::vector<std::string>{"kde4-dolphin", "org.example.Editor", "org.example.NotShown",
                                                   "org.example.Replaced"}));
  EXPECT_EQ(entries.find("org.example.Replaced")->name, "New");
  EXPECT_EQ(entries.find("org.example.Replaced")->path, home / "org.example.Replaced.desktop");
  EXPECT_TRUE(entries.find("org.example.NotShown")->noDisplay);
}

TEST_F(DesktopEntryIndexTest, ReadsLocalizedNameIconAndTheProgramOfExec) {
  write(system / "org.example.Notes.desktop",
        "Type=Application\nName=Notes\nName[de]=Notizen\nIcon=org.example.Notes\n"
        "Exec=env GDK_BACKEND=x11 LANG=C /bin/sh -c 'notes %U'\nStartupWMClass=notes-main\n"
        "OnlyShowIn=GNOME;XFCE;\nTryExec=notes\n");
  // LANGUAGE=de makes Name[de] win over the plain Name.
  ScopedEnvironment language("LANGUAGE", "de");
  const auto entries = index();
  const auto* entry = entries.find("org.example.Notes");
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->name, "Notizen");
  EXPECT_EQ(entry->icon, "org.example.Notes");
  // The program of Exec skips "env" and its VAR=value assignments and takes the first real word;
  // the quoted shell argument and its %U field code play no part. executablePath is that program
  // resolved to a canonical path.
  EXPECT_EQ(entry->execProgram, "/bin/sh");
  EXPECT_EQ(entry->executablePath, fs::canonical("/bin/sh"));
  EXPECT_EQ(entry->startupWMClass, "notes-main");
  // The trailing semicolon of the list does not produce an empty element.
  EXPECT_EQ(entry->onlyShowIn, (std::vector<std::string>{"GNOME", "XFCE"}));
  EXPECT_EQ(entry->tryExec, "notes");
}

TEST_F(DesktopEntryIndexTest, NoticesAnApplicationInstalledAfterTheScan) {
  application(system / "org.example.Editor.desktop", "Editor");
  const auto before = index();
  // isOutdated compares the folders with their state at scan time, so a file added to the home
  // folder afterwards makes it true; only a new index actually contains the new entry.
  EXPECT_FALSE(before.isOutdated());
  application(home / "org.example.New.desktop", "New");
  EXPECT_TRUE(before.isOutdated());
  EXPECT_NE(index().find("org.example.New"), nullptr);
}

struct MatchCase {
  const char* name;
  WindowClues clues;
  const char* expected;  // null: no match
};

TEST_F(DesktopEntryIndexTest, WindowsMatchTheirEntryInTheOrderOfTheClues) {
  application(system / "org.example.Gtk.desktop", "Gtk");
  application(system / "wmclass-instance.desktop", "ByInstance", "StartupWMClass=shared\n");
  application(system / "wmclass-class.desktop", "ByClass", "StartupWMClass=SharedClass\n");
  application(system / "shared.desktop", "IdShared");
  application(system / "SharedClass.desktop", "IdSharedClass");
  application(system / "xterm.desktop", "XTerm");
  // This is the only entry whose Exec names /bin/sh, so only it can match on the executable clue.
  write(system / "shell.desktop", "Type=Application\nName=Shell\nExec=/bin/sh\n");

  const fs::path sh = fs::canonical("/bin/sh");
  // Clues are tried in this order: GTK application ID, StartupWMClass against instance then class,
  // desktop ID against instance then class (case ignored), and last the executable path. In
  // "unknown GTK ID falls through", the unknown ID misses, and then StartupWMClass=shared matches
  // the instance "shared" before shared.desktop's own ID is ever tried.
  const MatchCase cases[] = {
      {"GTK application ID first", {"org.example.Gtk", "shared", "SharedClass", sh}, "org.example.Gtk"},
      {"unknown GTK ID falls through", {"org.example.Unknown", "shared", "SharedClass", sh}, "wmclass-instance"},
      {"StartupWMClass by instance", {std::nullopt, "shared", "SharedClass", sh}, "wmclass-instance"},
      {"StartupWMClass by class", {std::nullopt, "other", "SharedClass", sh}, "wmclass-class"},
      {"desktop ID by instance, any case", {std::nullopt, "XTERM", "Nothing", sh}, "xterm"},
      {"desktop ID by class", {std::nullopt, "nothing", "XTerm", sh}, "xterm"},
      {"Exec program last", {std::nullopt, "nothing", "Nothing", sh}, "shell"},
      {"nothing matches", {std::nullopt, "nothing", "Nothing", fs::path("/nonexistent/program")}, nullptr},
      {"no clues at all", {}, nullptr},
  };
  const auto entries = index();
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    const auto* entry = matchDesktopEntry(entries, testCase.clues);
    if (!testCase.expected) {
      EXPECT_EQ(entry, nullptr);
    } else {
      ASSERT_NE(entry, nullptr);
      EXPECT_EQ(entry->identifier, testCase.expected);
    }
  }
}

}  // namespace
}  // namespace nivora
