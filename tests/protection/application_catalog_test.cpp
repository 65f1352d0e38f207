#include "protection/application_catalog.h"

#include <gtest/gtest.h>

#include <map>

#include "tests/doubles/fake_workspace.h"

namespace nivora::testing {
namespace {

// Installed applications the test lists, and an ordering that compares names case-insensitively
// with digit runs by value (the rule the desktop's own ordering follows).
class FakeDirectory final : public ApplicationDirectory {
 public:
  std::vector<ProtectedApplication> installedApplications() override {
    ++scans;
    if (onScan) onScan();
    return installed;
  }
  std::optional<ProtectedApplication> applicationAt(const std::string& location) override {
    const auto found = byLocation.find(location);
    if (found == byLocation.end()) return std::nullopt;
    return found->second;
  }
  bool namePrecedes(const std::string& a, const std::string& b) const override { return naturalLess(a, b); }

  static bool naturalLess(const std::string& a, const std::string& b) {
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
      if (std::isdigit(static_cast<unsigned char>(a[i])) && std::isdigit(static_cast<unsigned char>(b[j]))) {
        std::size_t endA = i, endB = j;
        while (endA < a.size() && std::isdigit(static_cast<unsigned char>(a[endA]))) ++endA;
        while (endB < b.size() && std::isdigit(static_cast<unsigned char>(b[endB]))) ++endB;
        const auto numberA = std::stoull(a.substr(i, endA - i)), numberB = std::stoull(b.substr(j, endB - j));
        if (numberA != numberB) return numberA < numberB;
        i = endA;
        j = endB;
        continue;
      }
      const auto ca = std::tolower(static_cast<unsigned char>(a[i])), cb = std::tolower(static_cast<unsigned char>(b[j]));
      if (ca != cb) return ca < cb;
      ++i;
      ++j;
    }
    return a.size() - i < b.size() - j;
  }

  std::vector<ProtectedApplication> installed;
  std::map<std::string, ProtectedApplication> byLocation;
  std::function<void()> onScan;
  int scans = 0;
};

class ApplicationCatalogTest : public ::testing::Test {
 protected:
  std::vector<std::string> names() const {
    std::vector<std::string> result;
    for (const auto& application : catalog.applications().get()) result.push_back(application.displayName);
    return result;
  }

  std::shared_ptr<FakeDirectory> directory = std::make_shared<FakeDirectory>();
  std::shared_ptr<FakeWorkspace> workspace = std::make_shared<FakeWorkspace>();
  ApplicationCatalog catalog{directory, workspace, std::string("viv.ududuverozed.prototype")};
};

TEST_F(ApplicationCatalogTest, StartsEmptyAndSortsByNameAsTheFileManagerDoes) {
  EXPECT_TRUE(catalog.applications().get().empty());
  EXPECT_EQ(directory->scans, 0);
  directory->installed = {{"us.zoom.Zoom", "Zoom", "/a/zoom.desktop"},
                          {"org.calendar", "calendar", "/a/calendar.desktop"},
                          {"app.ten", "App 10", "/a/ten.desktop"},
                          {"app.nine", "App 9", "/a/nine.desktop"}};
  catalog.refresh();
  EXPECT_EQ(names(), (std::vector<std::string>{"App 9", "App 10", "calendar", "Zoom"}));
}

TEST_F(ApplicationCatalogTest, LaterOffersReplaceEarlierOnesAndARunningCopyWins) {
  directory->installed = {{"org.editor", "Editor", "/usr/share/applications/editor.desktop"},
                          {"org.editor", "Editor (user)", "/home/u/.local/share/applications/editor.desktop"}};
  directory->byLocation["/opt/editor/editor.desktop"] = {"org.editor", "Editor (running)", "/opt/editor/editor.desktop"};
  directory->byLocation["/opt/tool/tool.desktop"] = {"org.tool", "Tool", "/opt/tool/tool.desktop"};
  auto running = workspace->launch("org.editor", 100);
  running->location = "/opt/editor/editor.desktop";
  auto accessory = workspace->launch("org.tool", 101, ActivationPolicy::accessory);
  accessory->location = "/opt/tool/tool.desktop";
  workspace->launch("org.unknown", 102);  // no location: not offered

  catalog.refresh();
  ASSERT_EQ(catalog.applications().get().size(), 1u);
  EXPECT_EQ(catalog.applications().get().front(),
            (ProtectedApplication{"org.editor", "Editor (running)", "/opt/editor/editor.desktop"}));
}

TEST_F(ApplicationCatalogTest, TheProgramItselfAndTheDesktopsOwnComponentsAreNeverListed) {
  directory->installed = {{"viv.ududuverozed.prototype", "Nivora Darodo", "/a/n.desktop"},
                          {"com.apple.loginwindow", "Login", "/a/l.desktop"},
                          {"com.apple.dock", "Dock", "/a/d.desktop"},
                          {"com.apple.systemuiserver", "UI", "/a/u.desktop"},
                          {"org.blank", "", "/a/blank.desktop"},
                          {"org.kept", "Kept", "/a/k.desktop"}};
  catalog.refresh();
  EXPECT_EQ(names(), std::vector<std::string>{"Kept"});

  ApplicationCatalog withoutOwnIdentifier(directory, workspace, std::nullopt);
  EXPECT_TRUE(withoutOwnIdentifier.excludedBundleIdentifiers().contains("viv.ududuverozed.prototype"));
}

TEST_F(ApplicationCatalogTest, ARefreshRequestedDuringARefreshDoesNotScanAgain) {
  std::vector<bool> refreshing;
  auto subscription = catalog.isRefreshing().subscribe([&](const bool& value) { refreshing.push_back(value); });
  directory->onScan = [&] { catalog.refresh(); };
  catalog.refresh();
  EXPECT_EQ(directory->scans, 1);
  EXPECT_EQ(refreshing, (std::vector<bool>{true, false}));
}

}  // namespace
}  // namespace nivora::testing
