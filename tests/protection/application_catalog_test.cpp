/*
 * Tests how ApplicationCatalog builds its list of protectable applications from a fake directory
 * of installed entries and a fake workspace of running processes. refresh scans the directory,
 * keeps one entry per bundle identifier, and drops the program's own identifier, desktop
 * components and blank names. It publishes the result sorted by display name, and isRefreshing
 * reports the scan around it.
 */
#include "protection/application_catalog.h"

#include <gtest/gtest.h>

#include "tests/doubles/fake_application_directory.h"
#include "tests/doubles/fake_workspace.h"

namespace nivora::testing {
namespace {

class ApplicationCatalogTest : public ::testing::Test {
 protected:
  // Display names in published order.
  std::vector<std::string> names() const {
    std::vector<std::string> result;
    for (const auto& application : catalog.applications().get()) result.push_back(application.displayName);
    return result;
  }

  std::shared_ptr<FakeDirectory> directory = std::make_shared<FakeDirectory>();
  std::shared_ptr<FakeWorkspace> workspace = std::make_shared<FakeWorkspace>();
  // The third argument is the program's own bundle identifier, which must never be listed.
  ApplicationCatalog catalog{directory, workspace, std::string("viv.ududuverozed.prototype")};
};

TEST_F(ApplicationCatalogTest, StartsEmptyAndSortsByNameAsTheFileManagerDoes) {
  EXPECT_TRUE(catalog.applications().get().empty());
  // Construction does not scan; nothing appears until refresh.
  EXPECT_EQ(directory->scans, 0);
  directory->installed = {{"us.zoom.Zoom", "Zoom", "/a/zoom.desktop"},
                          {"org.calendar", "calendar", "/a/calendar.desktop"},
                          {"app.ten", "App 10", "/a/ten.desktop"},
                          {"app.nine", "App 9", "/a/nine.desktop"}};
  catalog.refresh();
  // Numbers compare by value and case is ignored: App 9 precedes App 10, and lower-case calendar
  // falls between App 10 and Zoom.
  EXPECT_EQ(names(), (std::vector<std::string>{"App 9", "App 10", "calendar", "Zoom"}));
}

TEST_F(ApplicationCatalogTest, LaterOffersReplaceEarlierOnesAndARunningCopyWins) {
  directory->installed = {{"org.editor", "Editor", "/usr/share/applications/editor.desktop"},
                          {"org.editor", "Editor (user)", "/users/u/.local/share/applications/editor.desktop"}};
  // byLocation entries are found through the location of a running process.
  directory->byLocation["/opt/editor/editor.desktop"] = {"org.editor", "Editor (running)", "/opt/editor/editor.desktop"};
  directory->byLocation["/opt/tool/tool.desktop"] = {"org.tool", "Tool", "/opt/tool/tool.desktop"};
  auto running = workspace->launch("org.editor", 100);
  running->location = "/opt/editor/editor.desktop";
  // An accessory-policy process is not offered, even though its location resolves.
  auto accessory = workspace->launch("org.tool", 101, ActivationPolicy::accessory);
  accessory->location = "/opt/tool/tool.desktop";
  workspace->launch("org.unknown", 102);  // no location: not offered

  catalog.refresh();
  // Only org.editor remains: the two installed entries collapse to one, and the running copy's
  // entry replaces them.
  ASSERT_EQ(catalog.applications().get().size(), 1u);
  EXPECT_EQ(catalog.applications().get().front(),
            (ProtectedApplication{"org.editor", "Editor (running)", "/opt/editor/editor.desktop"}));
}

TEST_F(ApplicationCatalogTest, TheProgramItselfAndTheDesktopsOwnComponentsAreNeverListed) {
  // Excluded: the program's own identifier, the three com.apple components listed and the entry
  // with an empty display name.
  directory->installed = {{"viv.ududuverozed.prototype", "Nivora Darodo", "/a/n.desktop"},
                          {"com.apple.loginwindow", "Login", "/a/l.desktop"},
                          {"com.apple.dock", "Dock", "/a/d.desktop"},
                          {"com.apple.systemuiserver", "UI", "/a/u.desktop"},
                          {"org.blank", "", "/a/blank.desktop"},
                          {"org.kept", "Kept", "/a/k.desktop"}};
  catalog.refresh();
  EXPECT_EQ(names(), std::vector<std::string>{"Kept"});

  // Without an own identifier passed, the exclusion set still contains this identifier.
  ApplicationCatalog withoutOwnIdentifier(directory, workspace, std::nullopt);
  EXPECT_TRUE(withoutOwnIdentifier.excludedBundleIdentifiers().contains("viv.ududuverozed.prototype"));
}

TEST_F(ApplicationCatalogTest, ARefreshRequestedDuringARefreshDoesNotScanAgain) {
  std::vector<bool> refreshing;
  auto subscription = catalog.isRefreshing().subscribe([&](const bool& value) { refreshing.push_back(value); });
  // onScan makes the scan call refresh again; the nested call must neither scan again nor publish
  // another true.
  directory->onScan = [&] { catalog.refresh(); };
  catalog.refresh();
  EXPECT_EQ(directory->scans, 1);
  // The observer sees only the outer refresh's true and its closing false.
  EXPECT_EQ(refreshing, (std::vector<bool>{true, false}));
}

}  // namespace
}  // namespace nivora::testing
