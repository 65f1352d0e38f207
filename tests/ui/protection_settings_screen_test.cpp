/*
 * Screen tests for the protection settings view, each shown through ScreenTest over a fake
 * directory of three installed applications and a fake login item service. The fixture's helpers
 * read the items named "applicationRow" and pick one by its shown name, so a test can click that
 * row's switch and read whether it is on. Tests drive the screen by clicks and by answering the
 * authentication prompts it records in `prompts`, settling before they read what is shown.
 */
#include <QSignalSpy>

#include "tests/ui/screen_test.h"

namespace nivora::testing {
namespace {

class ProtectionSettingsScreen : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    // The first test finds only Private Notes switched on at the start, so the selected count in
    // these tests begins at one.
    directory()->installed = {{"org.example.P", "Private Notes", "/apps/p.desktop"},
                              {"org.gnome.TextEditor", "Text Editor", "/apps/t.desktop"},
                              {"org.example.Mail", "Mail", "/apps/m.desktop"}};
  }
  FakeDirectory* directory() { return directoryDouble.get(); }
  FakeLoginItemService* loginItems() { return loginItemDouble.get(); }
  // Settles first so that a change just made, such as a new `searchText`, has reached the list
  // before the rows are read; sorting makes the comparison independent of list order, so three
  // rows compare equal to {"Mail", "Private Notes", "Text Editor"}.
  std::vector<QString> rowNames(QQuickItem* view) {
    settle();
    std::vector<QString> names;
    for (auto* row : findAll(view, "applicationRow")) names.push_back(text(row, "applicationName"));
    std::sort(names.begin(), names.end());
    return names;
  }
  // Returns the first row whose shown name matches, or null; callers dereference the result
  // directly, so the name must be one of the installed ones.
  QQuickItem* row(QQuickItem* view, const QString& name) {
    for (auto* row : findAll(view, "applicationRow")) {
      if (text(row, "applicationName") == name) return row;
    }
    return nullptr;
  }
};

TEST_F(ProtectionSettingsScreen, RefreshesTheListWhenShownAndCountsTheProtectedApps) {
  auto* view = show("ProtectionSettingsView", 920, 680);
  ASSERT_TRUE(view);
  // Showing the view scans the directory once.
  EXPECT_EQ(directory()->scans, 1);
  EXPECT_EQ(rowNames(view), (std::vector<QString>{"Mail", "Private Notes", "Text Editor"}));
  EXPECT_EQ(text(view, "selectedCount"), "1 selected");
  EXPECT_EQ(row(view, "Private Notes")->findChild<QQuickItem*>("applicationSwitch")->property("on").toBool(), true);

  // Protecting Mail raises the count from 1 to 2 with no prompt.
  click(row(view, "Mail")->findChild<QQuickItem*>("applicationSwitch"));
  EXPECT_TRUE(prompts.empty()) << "protecting never asks";
  EXPECT_EQ(text(view, "selectedCount"), "2 selected");
  EXPECT_TRUE(row(view, "Mail")->findChild<QQuickItem*>("applicationSwitch")->property("on").toBool());
}

// Pausing all protection or unprotecting an app asks for authentication, and the switch only
// changes when the answer is yes.
TEST_F(ProtectionSettingsScreen, ARefusedSwitchSnapsBack) {
  auto* view = show("ProtectionSettingsView", 920, 680);
  auto* protection = find(view, "protectionSwitch");
  ASSERT_TRUE(protection->property("on").toBool());
  click(protection);
  // A cancel arrives as an error; later a plain refusal (false) is tried on the app switch, and
  // both leave the switch on.
  answer(std::unexpected(AuthenticationError::from(AuthenticationErrc::userCancel)));
  settle();
  EXPECT_EQ(prompts, std::vector<std::string>{"pause app protection"});
  EXPECT_TRUE(protection->property("on").toBool()) << "still on after the cancelled prompt";
  EXPECT_EQ(find(view, "protectionTileSymbol")->property("symbol").toString(), "lock.shield.fill");

  auto* privateNotes = row(view, "Private Notes")->findChild<QQuickItem*>("applicationSwitch");
  click(privateNotes);
  answer(false);
  settle();
  EXPECT_TRUE(privateNotes->property("on").toBool());
  EXPECT_EQ(text(view, "selectedCount"), "1 selected");

  // Only the accepted answer turns protection off, and the tile symbol loses its ".fill".
  click(protection);
  answer(true);
  settle();
  EXPECT_FALSE(protection->property("on").toBool());
  EXPECT_EQ(find(view, "protectionTileSymbol")->property("symbol").toString(), "lock.shield");
}

TEST_F(ProtectionSettingsScreen, SearchMatchesNamesAndIdentifiersInAnyCase) {
  auto* view = show("ProtectionSettingsView", 920, 680);
  struct Case {
    QString search;
    std::vector<QString> names;
  };
  // "GNOME.text" matches the identifier org.gnome.TextEditor despite the case, "mail" matches a
  // name, "zzz" matches nothing and shows the empty notice, and an empty search shows all three.
  for (const auto& c : std::vector<Case>{{"GNOME.text", {"Text Editor"}},
                                         {"mail", {"Mail"}},
                                         {"zzz", {}},
                                         {"", {"Mail", "Private Notes", "Text Editor"}}}) {
    SCOPED_TRACE(c.search.toStdString());
    view->setProperty("searchText", c.search);
    EXPECT_EQ(rowNames(view), c.names);
    EXPECT_EQ(shown(view, "catalogEmpty"), c.names.empty());
  }
  // The empty notice says different things for a search that matches nothing and for a directory
  // with no applications.
  view->setProperty("searchText", "zzz");
  EXPECT_EQ(text(view, "catalogEmptyText"), "No matching applications");
  view->setProperty("searchText", "");
  // Clearing the fake's list and refreshing rescans, which empties the catalogue itself.
  directory()->installed.clear();
  click(view, "refreshButton");
  EXPECT_EQ(text(view, "catalogEmptyText"), "No applications found");
}

TEST_F(ProtectionSettingsScreen, WhileARefreshRunsTheListMakesWayForTheProgress) {
  auto* view = show("ProtectionSettingsView", 920, 680);
  // `listShown` starts true so the check below fails if the scan hook never runs.
  bool refreshingShown = false, listShown = true;
  // The hook runs during the scan, so it catches what is shown while the refresh is in progress;
  // once the click returns, the progress is hidden again.
  directory()->onScan = [&] {
    refreshingShown = shown(view, "catalogRefreshing");
    listShown = shown(view, "applicationList");
  };
  click(view, "refreshButton");
  EXPECT_TRUE(refreshingShown);
  EXPECT_FALSE(listShown);
  EXPECT_FALSE(shown(view, "catalogRefreshing"));
}

TEST_F(ProtectionSettingsScreen, RelockPolicyUpdatesBothDetailsAndTellsTheController) {
  auto* view = show("ProtectionSettingsView", 920, 680);
  auto* picker = find(view, "relockPicker");
  click(picker);
  // The picker offers three timings; the third is "When the app quits".
  const auto options = findAll(view, "pickerOption");
  ASSERT_EQ(options.size(), 3u);
  EXPECT_EQ(options[2]->property("modelData").toString(), "When the app quits");
  click(options[2]);
  EXPECT_EQ(model->protectionSettings()->relockTiming(), AppRelockTiming::whenAppQuits);
  // Both detail texts show the same wording, the one `detail` gives for the chosen timing.
  EXPECT_EQ(text(view, "relockDetailLeft"), text(view, "relockDetailRight"));
  EXPECT_EQ(text(view, "relockDetailLeft").toStdString(), std::string(detail(AppRelockTiming::whenAppQuits)));
}

TEST_F(ProtectionSettingsScreen, WithoutAProfileTheFaceRowWarnsAndOffersEnrolment) {
  auto* view = show("ProtectionSettingsView", 920, 680);
  EXPECT_EQ(text(find(view, "faceRow"), "statusDetail"), "Not enrolled");
  EXPECT_TRUE(shown(view, "setUpFaceProfileButton"));
  QSignalSpy dismissed(view, SIGNAL(dismissRequested()));
  // The enrolment button both dismisses this view and asks for enrolment, each signal once.
  QSignalSpy enrol(view, SIGNAL(requestEnrollment()));
  click(view, "setUpFaceProfileButton");
  EXPECT_EQ(dismissed.count(), 1);
  EXPECT_EQ(enrol.count(), 1);

  // The face row follows the view's `hasFaceProfile` property.
  view->setProperty("hasFaceProfile", true);
  EXPECT_EQ(text(find(view, "faceRow"), "statusDetail"), "Profile ready");
  EXPECT_FALSE(shown(view, "setUpFaceProfileButton"));
}

TEST_F(ProtectionSettingsScreen, LaunchAtLoginSwitchAndItsFailure) {
  auto* view = show("ProtectionSettingsView", 920, 680);
  // With a failure set, enabling fails: the switch stays off and an error is shown; once the
  // failure is cleared, the next click turns it on and hides the error.
  loginItems()->failure = std::make_error_code(std::errc::permission_denied);
  click(view, "launchAtLoginSwitch");
  EXPECT_FALSE(find(view, "launchAtLoginSwitch")->property("on").toBool());
  EXPECT_TRUE(shown(view, "launchAtLoginError"));
  EXPECT_TRUE(text(view, "launchAtLoginError").startsWith("Launch at Login could not be enabled."));
  loginItems()->failure.reset();
  click(view, "launchAtLoginSwitch");
  EXPECT_TRUE(find(view, "launchAtLoginSwitch")->property("on").toBool());
  EXPECT_FALSE(shown(view, "launchAtLoginError"));
}

}  // namespace
}  // namespace nivora::testing
