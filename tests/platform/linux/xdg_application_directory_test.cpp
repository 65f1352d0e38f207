/*
 * Checks the directory that turns desktop entries into applications for ApplicationCatalog. It
 * covers which entries are listed, their display names and order, precedence between folders,
 * OnlyShowIn and NotShowIn for the current desktop, a running copy elsewhere replacing the
 * installed one, lookup by path, and name collation with its locale taken from the environment.
 * SetUp writes one fixed set of entries into three folders. Several locale variables are unset and
 * LANG is pinned to C.UTF-8, so names and order do not depend on the machine.
 */
#include "platform/linux/xdg_application_directory.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "protection/application_catalog.h"
#include "tests/doubles/fake_workspace.h"
#include "tests/doubles/scoped_environment.h"
#include "tests/doubles/temporary_directory.h"

namespace nivora {
namespace {

namespace fs = std::filesystem;
using testing::ScopedEnvironment;
using testing::TemporaryDirectory;

// Two system folders and the user's own, each with entries that cover what the desktop lists
// and what it leaves out.
class XdgApplicationDirectoryTest : public ::testing::Test {
 protected:
  void write(const fs::path& file, const std::string& body) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << "[Desktop Entry]\n" << body;
  }
  // Every application gets Exec=true, so a missing Exec is never what excludes an entry.
  void application(const fs::path& file, const std::string& keys) { write(file, "Type=Application\nExec=true\n" + keys); }

  void SetUp() override {
    // Listed, in name order App 9, App 10, calendar, Zoom.
    application(system / "zoom.desktop", "Name=Zoom\n");
    application(system / "org.example.Calendar.desktop", "Name=calendar\n");
    application(local / "app10.desktop", "Name=App 10\n");
    application(local / "app9.desktop", "Name=App 9\n");
    // Names: the localized one, the plain one, the file name.
    application(system / "calculator.desktop", "Name=Calculator\nName[de]=Rechner\n");
    // With no Name key, the display name falls back to the file name without ".desktop", and the
    // identifier gains the "tools-" prefix.
    application(system / "tools" / "unnamed-tool.desktop", "Comment=no name at all\n");
    // An empty Name is not listed.
    application(system / "blank.desktop", "Name=\n");
    // Precedence: the user's copy replaces the system's; Hidden=true removes an entry.
    application(system / "editor.desktop", "Name=Old Editor\n");
    application(home / "editor.desktop", "Name=Editor\n");
    application(system / "retired.desktop", "Name=Retired\n");
    application(home / "retired.desktop", "Name=Retired\nHidden=true\n");
    // Skips.
    write(system / "website.desktop", "Type=Link\nName=Website\nURL=https://example.org\n");
    application(system / "helper.desktop", "Name=Helper\nNoDisplay=true\n");
    // "yes" is not a valid Boolean, so NoDisplay counts as unset and the entry is listed.
    application(system / "quirky.desktop", "Name=Quirky\nNoDisplay=yes\n");  // not a Boolean: listed
    application(system / "kde-only.desktop", "Name=KDE Only\nOnlyShowIn=KDE;\n");
    // The desktop string is a colon-separated list; "ubuntu:GNOME" contains GNOME, which matches
    // one of these values.
    application(system / "gnome-only.desktop", "Name=GNOME Only\nOnlyShowIn=X-Cinnamon;GNOME;\n");
    application(system / "not-gnome.desktop", "Name=Not GNOME\nNotShowIn=GNOME;\n");
    // An absolute TryExec that does not exist hides the entry; "sh" is found on PATH, so "Present"
    // is listed.
    application(system / "missing.desktop", "Name=Missing\nTryExec=/nonexistent/nivora-test-program\n");
    application(system / "present.desktop", "Name=Present\nTryExec=sh\n");
    // The program itself, which the catalog never lists.
    application(system / "viv.ududuverozed.prototype.desktop", "Name=Nivora Darodo\n");
  }

  // The collation locale is passed in as "en_US" instead of being read from the environment.
  std::shared_ptr<XdgApplicationDirectory> directory(std::string desktop = "ubuntu:GNOME") {
    return std::make_shared<XdgApplicationDirectory>(
        XdgApplicationDirectory::Options{{system, local, home}, std::move(desktop), "en_US"});
  }

  static std::vector<std::string> names(const std::vector<ProtectedApplication>& applications) {
    std::vector<std::string> result;
    for (const auto& application : applications) result.push_back(application.displayName);
    return result;
  }

  TemporaryDirectory root;
  fs::path system = root.path() / "usr" / "share" / "applications";
  fs::path local = root.path() / "usr" / "local" / "share" / "applications";
  fs::path home = root.path() / "home" / "applications";
  ScopedEnvironment language{"LANGUAGE", nullptr};
  ScopedEnvironment messages{"LC_MESSAGES", nullptr};
  ScopedEnvironment all{"LC_ALL", nullptr};
  ScopedEnvironment lang{"LANG", "C.UTF-8"};
};

TEST_F(XdgApplicationDirectoryTest, TheCatalogListsWhatTheDesktopShowsInTheUsersOrder) {
  testing::FakeWorkspace workspace;
  // The workspace lives on the stack, so the shared_ptr gets a deleter that does nothing.
  ApplicationCatalog catalog(directory(), std::shared_ptr<Workspace>(&workspace, [](Workspace*) {}),
                             "viv.ududuverozed.prototype");
  catalog.refresh();
  // Left out: Old Editor (replaced), Retired (hidden), Website (Link), Helper (NoDisplay), KDE
  // Only, Not GNOME, Missing, blank, and the program's own entry. "calendar" sits between
  // Calculator and Editor because case is ignored.
  EXPECT_EQ(names(catalog.applications().get()),
            (std::vector<std::string>{"App 9", "App 10", "Calculator", "calendar", "Editor",
                                      "GNOME Only", "Present", "Quirky", "unnamed-tool", "Zoom"}));

  const auto& listed = catalog.applications().get();
  // bundleIdentifier holds the desktop-file ID, such as "editor".
  const auto find = [&](const std::string& identifier) {
    return std::find_if(listed.begin(), listed.end(),
                        [&](const ProtectedApplication& application) { return application.bundleIdentifier == identifier; });
  };
  ASSERT_NE(find("editor"), listed.end());
  EXPECT_EQ(find("editor")->bundleLocation, (home / "editor.desktop").string()) << "the user's own copy wins";
  ASSERT_NE(find("tools-unnamed-tool"), listed.end()) << "subfolders form the desktop-file ID";
  EXPECT_EQ(find("tools-unnamed-tool")->displayName, "unnamed-tool");
  EXPECT_EQ(find("blank"), listed.end()) << "an empty name is not listed";
  EXPECT_EQ(find("viv.ududuverozed.prototype"), listed.end());
}

TEST_F(XdgApplicationDirectoryTest, LocalizedNamesFollowTheUsersLanguage) {
  // LANGUAGE=de makes Name[de] the display name.
  ScopedEnvironment german("LANGUAGE", "de");
  const auto applications = directory()->installedApplications();
  const auto calculator = std::find_if(applications.begin(), applications.end(),
                                       [](const auto& application) { return application.bundleIdentifier == "calculator"; });
  ASSERT_NE(calculator, applications.end());
  EXPECT_EQ(calculator->displayName, "Rechner");
}

TEST_F(XdgApplicationDirectoryTest, DesktopLimitsFollowTheCurrentDesktop) {
  struct Case {
    std::string desktop;
    bool kdeOnly, gnomeOnly, notGnome;
  };
  // GNOME lists GNOME Only and hides Not GNOME. KDE lists KDE Only and Not GNOME. An empty desktop
  // drops every OnlyShowIn entry and keeps NotShowIn ones.
  for (const auto& test : std::vector<Case>{{"GNOME", false, true, false},
                                            {"KDE", true, false, true},
                                            {"", false, false, true}}) {
    SCOPED_TRACE(test.desktop);
    const auto listed = names(directory(test.desktop)->installedApplications());
    const auto has = [&](const char* name) { return std::find(listed.begin(), listed.end(), name) != listed.end(); };
    EXPECT_EQ(has("KDE Only"), test.kdeOnly);
    EXPECT_EQ(has("GNOME Only"), test.gnomeOnly);
    EXPECT_EQ(has("Not GNOME"), test.notGnome);
  }
}

TEST_F(XdgApplicationDirectoryTest, ARunningCopyElsewhereReplacesTheInstalledOne) {
  const fs::path downloads = root.path() / "downloads" / "zoom.desktop";
  application(downloads, "Name=Zoom\n");
  auto workspace = std::make_shared<testing::FakeWorkspace>();
  // The running zoom reports a location outside the folders, and the catalog lists that path as
  // its bundleLocation instead of the system copy.
  workspace->launch("zoom", 300)->location = downloads.string();
  // A running helper whose entry the desktop hides is not offered either.
  workspace->launch("helper", 301)->location = (system / "helper.desktop").string();
  ApplicationCatalog catalog(directory(), workspace, "viv.ududuverozed.prototype");
  catalog.refresh();
  const auto& listed = catalog.applications().get();
  const auto zoom = std::find_if(listed.begin(), listed.end(), [](const auto& a) { return a.bundleIdentifier == "zoom"; });
  ASSERT_NE(zoom, listed.end());
  EXPECT_EQ(zoom->bundleLocation, downloads.string());
  // Helper is running but its entry has NoDisplay=true, so it is still absent.
  EXPECT_EQ(std::count_if(listed.begin(), listed.end(), [](const auto& a) { return a.displayName == "Helper"; }), 0);

  // An absolute path inside a folder maps to its entry, with the subfolder part of the identifier.
  EXPECT_EQ(directory()->applicationAt((system / "tools" / "unnamed-tool.desktop").string())->bundleIdentifier,
            "tools-unnamed-tool");
  // A relative path, or a file that does not exist, gives no application.
  EXPECT_FALSE(directory()->applicationAt("relative/zoom.desktop"));
  EXPECT_FALSE(directory()->applicationAt((root.path() / "nothing.desktop").string()));
}

TEST(XdgApplicationDirectoryOrdering, NumbersByValueCaseIgnoredAccentsKept) {
  // No folders and no desktop; this directory is only used for ordering.
  const XdgApplicationDirectory directory({{}, "", "en_US"});
  std::vector<std::string> names{"Zoom", "calendar", "App 10", "App 9", "Écran", "Ecran"};
  // stable_sort keeps input order for names that compare equal. "Ecran" precedes "Écran", so
  // accents still separate names.
  std::stable_sort(names.begin(), names.end(), [&](const auto& a, const auto& b) { return directory.namePrecedes(a, b); });
  EXPECT_EQ(names, (std::vector<std::string>{"App 9", "App 10", "calendar", "Ecran", "Écran", "Zoom"}));
  EXPECT_FALSE(directory.namePrecedes("Files", "files"));
  // Both directions are false, so names differing only in case compare equal.
  EXPECT_FALSE(directory.namePrecedes("files", "Files")) << "names differing only in case compare equal";
}

TEST(XdgApplicationDirectoryOrdering, CollationLocaleComesFromTheEnvironment) {
  struct Case {
    const char *all, *collate, *lang;
    std::string expected;
  };
  // LC_ALL wins over LC_COLLATE, which wins over LANG. The ".UTF-8" codeset is stripped and an
  // "@euro" modifier is kept, so "fr_FR.UTF-8@euro" becomes "fr_FR@euro". C and POSIX give an
  // empty locale.
  for (const auto& test : std::vector<Case>{{nullptr, nullptr, "de_DE.UTF-8", "de_DE"},
                                            {nullptr, "sv_SE.UTF-8", "de_DE.UTF-8", "sv_SE"},
                                            {"fr_FR.UTF-8@euro", "sv_SE", "de_DE", "fr_FR@euro"},
                                            {nullptr, nullptr, "C.UTF-8", ""},
                                            {nullptr, nullptr, "POSIX", ""}}) {
    ScopedEnvironment all("LC_ALL", test.all), collate("LC_COLLATE", test.collate), lang("LANG", test.lang);
    EXPECT_EQ(XdgApplicationDirectory::collationLocaleFromEnvironment(), test.expected);
  }
}

}  // namespace
}  // namespace nivora
