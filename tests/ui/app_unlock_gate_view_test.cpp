// The gate screen drawn on a private X server, bound to its real model, which runs on test
// doubles of the camera, the face analyzer, the comparisons, the keyring and the system's
// authentication.
#include <QAccessible>
#include <QQuickItem>
#include <QTest>

#include "tests/doubles/fake_gate_windows.h"
#include "tests/doubles/fake_keychain.h"
#include "tests/doubles/fake_recognition.h"
#include "tests/doubles/fake_face_engine.h"
#include "tests/doubles/fake_system_authentication.h"
#include "tests/doubles/manual_serial_queue.h"
#include "tests/doubles/memory_preferences.h"
#include "tests/ui/gui_test.h"
#include "recognition/feature_print_service.h"
#include "ui/protection/app_unlock_gate_bridge.h"
#include "ui/shared/secret_text_field.h"

namespace nivora::testing {
namespace {

// Distances the fake comparison returns. The mean of the three smallest in matching is 4, which
// matches under a default MatchPolicy threshold of 12; in different it is 21, which does not.
const std::vector<float> matching{3, 4, 5, 30, 40};
const std::vector<float> different{20, 21, 22, 23, 24};
// The question the authentication stack asks through the card; the test expects its text without
// the trailing space.
const PasswordPrompt passwordQuestion{"Open Terminal", "Password: ", "Return to locked app", false};

class AppUnlockGateView : public QmlTest {
 protected:
  void SetUp() override {
    reduceMotion->force(true);  // every state drawn at once
    // Every test starts with a saved profile of 5 identical prints, so the gate finds an enrolled
    // face unless a test removes it.
    ASSERT_TRUE(store->save(std::vector<FeaturePrint>(5, FeaturePrint({0.1f, 0.2f, 0.3f}))));
  }
  void TearDown() override {
    // Tests that delete the screen themselves set it to nullptr. The view is destroyed before the
    // bridge, because the QML still refers to the bridge.
    if (screen) delete screen;
    bridge.reset();
    QmlTest::TearDown();
  }

  // Builds the gate for Terminal with callbacks that log "authenticated" or "leave", binds a new
  // bridge to the view as "gate", tells it it has appeared, and lets everything settle.
  QQuickItem* show() {
    GateScreenContent content;
    content.applicationName = "Terminal";
    content.applicationIcon = ApplicationIcon{"utilities-terminal"};
    content.onAuthenticated = [this] { outcomes.push_back("authenticated"); };
    content.onLeave = [this] { outcomes.push_back("leave"); };
    // The analyzer factory ignores the duration and always returns the same fake analyzer, so
    // frame can answer whatever analysis is pending.
    AppUnlockGateServices services{camera, store, printing, [this](Duration) { return analyzer; }, authentication,
                                   std::make_shared<MemoryPreferences>(), mainQueue, clock};
    bridge = std::make_unique<ui::AppUnlockGateBridge>(content, services);
    screen = create(R"(
      import Nivora
      AppUnlockGateView { width: 1100; height: 760 })",
                    {{"gate", QVariant::fromValue(bridge.get())}});
    bridge->didAppear();
    settle();
    return screen;
  }
  // A camera frame whose analysis is `face`.
  void frame(AnalyzedFace face) {
    // Delivery returns false when no frame handler is installed, so the assertion checks that the
    // gate is listening to the camera. The 2×2 image has 12 bytes, 3 per pixel.
    ASSERT_TRUE(camera->slot.deliver(CameraFrame{Image(2, 2, std::vector<std::uint8_t>(12, 128)), clock->now()}));
    // The analysis is answered after delivery, because the frame is what starts it.
    analyzer->answer(std::move(face));
  }
  static AnalyzedFace usable(double eyes = 0.3) {
    // A valid face covering the whole image, with the given eye openness.
    return AnalyzedFace{FaceGuidance::valid, Image(2, 2, std::vector<std::uint8_t>(12, 128)), eyes, Rect{0, 0, 2, 2}};
  }
  void compared(const std::vector<float>& distances) {
    // Answers the pending comparison with these distances, then settles so the screen shows the
    // result.
    printing->answerDistances(distances);
    settle();
  }

  QQuickItem* item(const char* name) const {
    auto* found = find(screen, name);
    // Reports a missing item but still returns nullptr to the caller.
    EXPECT_TRUE(found) << name;
    return found;
  }
  QString text(const char* name) const { return item(name)->property("text").toString(); }
  // What assistive technology is told about an item.
  QAccessibleInterface* accessible(const char* name) const { return QAccessible::queryAccessibleInterface(item(name)); }
  QString accessibleText(const char* name, QAccessible::Text kind) const {
    auto* interface = accessible(name);
    return interface ? interface->text(kind) : QString();
  }
  QVariant property(const char* name, const char* property) const { return item(name)->property(property); }
  void click(const char* name) {
    auto* button = item(name);
    // Clicks the item's centre, mapped into scene coordinates for the window.
    QTest::mouseClick(window.get(), Qt::LeftButton, {},
                      button->mapToScene(QPointF(button->width() / 2, button->height() / 2)).toPoint());
    settle();
  }
  void key(Qt::Key key) {
    QTest::keyClick(window.get(), key);
    settle();
  }
  // Opens the system authentication and lets the authentication stack ask its question.
  std::shared_ptr<AuthenticationRequest> askForPassword() {
    click("gateSystemAuthenticationButton");
    // Lets queued main-queue work reach the fake authentication, which then records the request.
    mainQueue->runUntilIdle();
    if (authentication->requests.empty()) return nullptr;
    auto request = authentication->requests.back();
    // Records each answer as the typed text, or as nullopt when the user cancels.
    request->prompter->ask(passwordQuestion, [this](std::optional<SecretText> answer) {
      answers.push_back(answer ? std::optional<std::string>(answer->view()) : std::nullopt);
    });
    settle();
    return request;
  }

  std::shared_ptr<FakeCamera> camera = std::make_shared<FakeCamera>();
  std::shared_ptr<FakeAnalysis> analyzer = std::make_shared<FakeAnalysis>();
  std::shared_ptr<FakeFeaturePrinting> printing = std::make_shared<FakeFeaturePrinting>();
  // A store with its own fake keyring and a print service on the test's main queue, shared with
  // the gate through services.
  std::shared_ptr<FaceProfileStore> store = std::make_shared<FaceProfileStore>(
      "rod.edividavudaz.avidivu", "primary-face-profile",
      std::make_shared<FeaturePrintService>(std::make_shared<FakeFaceEngine>(), std::make_shared<ManualSerialQueue>(),
                                            mainQueue),
      std::make_shared<FakeKeychain>());
  std::shared_ptr<FakeSystemAuthentication> authentication = std::make_shared<FakeSystemAuthentication>();
  std::unique_ptr<ui::AppUnlockGateBridge> bridge;
  QQuickItem* screen = nullptr;
  // The gate's outcomes in order; tests check that each outcome is reported once.
  std::vector<std::string> outcomes;
  std::vector<std::optional<std::string>> answers;
};

TEST_F(AppUnlockGateView, ShowsTheFaceChecksProgressInTheCapsuleAndTheNotch) {
  ASSERT_TRUE(show());
  EXPECT_EQ(text("gateApplicationName"), "Terminal");
  EXPECT_EQ(text("gateSubtitle"), "Nivora is protecting this app");
  EXPECT_EQ(text("gateFooter"), "Authentication required · app privacy layer · system login is unchanged");
  EXPECT_EQ(text("gateSystemAuthenticationNote"),
            "Uses the system’s secure authentication. Password and fingerprint remain available when configured.");
  EXPECT_EQ(property("gateIconTile", "width"), 86);

  struct Step {
    const char* name;
    std::function<void()> act;
    const char* title;
    const char* detail;
    const char* symbol;
    bool notchActive;
  };
  // The steps run in order on one screen. One match shows progress. A different face shows the
  // error. Three matches in a row move to the blink check. Two open-eye frames ask for closed
  // eyes. A frame without a face returns to the first prompt.
  const Step steps[] = {
      {"appeared", [] {}, "DARODO TERMINAL", "Look toward the camera", "face.dashed", true},
      {"comparing", [&] { frame(usable()); }, "DARODO TERMINAL", "Matching securely on this computer", "faceid", true},
      {"first match", [&] { compared(matching); }, "DARODO TERMINAL", "Identity located · hold still", "faceid", true},
      {"not recognised", [&] { frame(usable()); compared(different); }, "FACE NOT RECOGNIZED",
       "Try again or use system authentication", "exclamationmark", true},
      {"three matches: blink",
       [&] {
         for (int index = 0; index < 3; ++index) {
           frame(usable());
           compared(matching);
         }
       },
       "DARODO TERMINAL", "Keep both eyes open", "eye.fill", true},
      {"eyes closing", [&] { frame(usable(0.3)); frame(usable(0.3)); }, "DARODO TERMINAL", "Now close both eyes",
       "eye.fill", true},
      {"face lost", [&] { frame(AnalyzedFace{FaceGuidance::noFace, {}, {}, {}}); }, "DARODO TERMINAL",
       "Look toward the camera", "face.dashed", true},
  };
  // In every step, the capsule text, its accessible name and the notch detail show the same text,
  // and both symbols agree. System authentication stays enabled and the password card stays
  // hidden.
  for (const auto& step : steps) {
    SCOPED_TRACE(step.name);
    step.act();
    settle();
    EXPECT_EQ(text("gateStatusText"), step.detail);
    EXPECT_EQ(property("gateStatusSymbol", "symbol").toString(), step.symbol);
    EXPECT_EQ(accessibleText("gateStatusCapsule", QAccessible::Name), step.detail);
    EXPECT_EQ(text("notchTitle"), step.title);
    EXPECT_EQ(text("notchDetail"), step.detail);
    EXPECT_EQ(property("notchSymbol", "symbol").toString(), step.symbol);
    EXPECT_EQ(property("gateNotch", "isActive").toBool(), step.notchActive);
    EXPECT_TRUE(property("gateSystemAuthenticationButton", "enabled").toBool());
    EXPECT_FALSE(property("gatePromptLayer", "visible").toBool());
  }
  EXPECT_TRUE(outcomes.empty());
}

TEST_F(AppUnlockGateView, TintsFollowTheState) {
  ASSERT_TRUE(show());
  const QColor accent(property("gateNotch", "tint").value<QColor>());
  frame(usable());
  compared(different);
  const QColor danger(property("gateNotch", "tint").value<QColor>());
  // The not-recognised state switches the notch to a red danger tint, and the status symbol uses
  // the same colour.
  EXPECT_NE(accent, danger);
  EXPECT_NEAR(danger.redF(), 1.0, 0.01);
  EXPECT_NEAR(danger.greenF(), 0.39, 0.01);
  EXPECT_EQ(property("gateStatusSymbol", "color").value<QColor>(), danger);
}

TEST_F(AppUnlockGateView, AVerifiedFaceUnlocksOnce) {
  ASSERT_TRUE(show());
  for (int index = 0; index < 3; ++index) {
    frame(usable());
    compared(matching);
  }
  // Two open frames, one closed and two reopened pass the liveness check, as in the detector's
  // blink case. The comparison answered afterwards completes the unlock.
  for (const double eyes : {0.3, 0.3, 0.1, 0.3, 0.3}) frame(usable(eyes));
  compared(matching);
  EXPECT_EQ(outcomes, std::vector<std::string>{"authenticated"});
  EXPECT_EQ(text("notchTitle"), "APP UNLOCKED");
  EXPECT_EQ(text("gateStatusText"), "Face and liveness verified");
  EXPECT_EQ(property("gateStatusSymbol", "symbol").toString(), "checkmark");
  EXPECT_FALSE(property("gateNotch", "isActive").toBool());
  // After the outcome, system authentication is disabled and clicking Back to other apps reports
  // nothing more.
  EXPECT_FALSE(property("gateSystemAuthenticationButton", "enabled").toBool());
  click("gateLeaveButton");
  EXPECT_EQ(outcomes, std::vector<std::string>{"authenticated"}) << "nothing after the outcome";
}

TEST_F(AppUnlockGateView, BackToOtherAppsAndEscapeLeaveOnce) {
  // Each pass builds a new screen, leaves once by button or by Escape, and checks that the camera
  // handler is removed and that a second Escape reports nothing.
  for (const bool byKey : {false, true}) {
    SCOPED_TRACE(byKey ? "Escape" : "button");
    outcomes.clear();
    ASSERT_TRUE(show());
    if (byKey) {
      key(Qt::Key_Escape);
    } else {
      EXPECT_EQ(find(item("gateLeaveButton"), "buttonLabel")->property("text").toString(), "Back to other apps");
      EXPECT_EQ(accessibleText("gateLeaveButton", QAccessible::Description),
                "Keeps this app locked and returns to your previous app");
      click("gateLeaveButton");
    }
    EXPECT_EQ(outcomes, std::vector<std::string>{"leave"});
    EXPECT_FALSE(camera->hasFrameHandler());
    key(Qt::Key_Escape);
    EXPECT_EQ(outcomes, std::vector<std::string>{"leave"});
    delete screen;
    screen = nullptr;
  }
}

TEST_F(AppUnlockGateView, ThePasswordCardAnswersTheSystemsQuestionAndWipesTheField) {
  ASSERT_TRUE(show());
  click("gateSystemAuthenticationButton");
  auto* button = item("gateSystemAuthenticationButton");
  EXPECT_EQ(find(button, "buttonLabel")->property("text").toString(), "Waiting for the system…");
  EXPECT_TRUE(find(button, "buttonSpinner")->isVisible());
  EXPECT_FALSE(button->isEnabled());
  EXPECT_EQ(text("gateStatusText"), "Complete the system authentication prompt");
  EXPECT_EQ(property("gateStatusSymbol", "symbol").toString(), "touchid");
  EXPECT_FALSE(property("gateNotch", "isActive").toBool());
  // The card stays hidden while the request starts, and appears only once the stack shows a
  // question or a message.
  EXPECT_FALSE(property("gatePromptLayer", "visible").toBool()) << "the card waits for the stack's first word";

  mainQueue->runUntilIdle();
  ASSERT_EQ(authentication->requests.size(), 1u);
  auto request = authentication->requests.back();
  EXPECT_EQ(request->reason, "Open Terminal");
  request->prompter->ask(passwordQuestion, [this](std::optional<SecretText> answer) {
    answers.push_back(answer ? std::optional<std::string>(answer->view()) : std::nullopt);
  });
  settle();
  EXPECT_TRUE(property("gatePromptLayer", "visible").toBool());
  EXPECT_EQ(text("passwordPromptReason"), "Open Terminal");
  // The question's trailing space is dropped on the card.
  EXPECT_EQ(text("passwordPromptQuestion"), "Password:");
  auto* cancel = item("passwordPromptCancel");
  EXPECT_EQ(find(cancel, "buttonLabel")->property("text").toString(), "Return to locked app");
  auto* field = qobject_cast<ui::SecretTextField*>(item("passwordPromptField"));
  ASSERT_TRUE(field);
  EXPECT_TRUE(field->hasActiveFocus()) << "the field takes the keys";
  ASSERT_TRUE(accessible("passwordPromptField"));
  EXPECT_TRUE(accessible("passwordPromptField")->state().passwordEdit);

  typeText(window.get(), "s3cr3t");
  settle();
  EXPECT_EQ(field->length(), 6);
  key(Qt::Key_Return);
  EXPECT_EQ(answers, (std::vector<std::optional<std::string>>{"s3cr3t"}));
  // Return hands the text over, then wipes the field and shows the submit button as checking and
  // disabled.
  EXPECT_EQ(field->length(), 0) << "the field is wiped once its text is handed over";
  EXPECT_EQ(find(item("passwordPromptSubmit"), "buttonLabel")->property("text").toString(), "Checking…");
  EXPECT_FALSE(property("passwordPromptSubmit", "enabled").toBool());

  // The stack says no: the card goes, the error shows under the actions, the face check restarts.
  request->prompter->close();
  // The failure closes the card, shows its message under the actions and restarts the face check
  // with the camera handler installed again.
  request->answer(std::unexpected(AuthenticationError::from(AuthenticationErrc::authenticationFailed)));
  settle();
  EXPECT_FALSE(property("gatePromptLayer", "visible").toBool());
  EXPECT_TRUE(property("gateSystemAuthenticationError", "visible").toBool());
  EXPECT_EQ(text("gateSystemAuthenticationErrorText"), "Authentication failed.");
  EXPECT_EQ(accessibleText("gateSystemAuthenticationError", QAccessible::Name),
            "Authentication error: Authentication failed.");
  EXPECT_EQ(text("gateStatusText"), "Look toward the camera");
  EXPECT_TRUE(camera->hasFrameHandler());
  EXPECT_TRUE(outcomes.empty());

  // The next attempt clears the error; the right answer releases the application.
  request = askForPassword();
  ASSERT_TRUE(request);
  EXPECT_FALSE(property("gateSystemAuthenticationError", "visible").toBool());
  typeText(window.get(), "right");
  click("passwordPromptSubmit");
  EXPECT_EQ(answers.back(), "right");
  request->prompter->close();
  // A successful answer from the stack releases the application with a single "authenticated".
  request->answer(true);
  settle();
  EXPECT_EQ(outcomes, std::vector<std::string>{"authenticated"});
}

TEST_F(AppUnlockGateView, CancellingThePasswordCardReturnsToTheFaceCheckWithoutAnError) {
  struct Case {
    const char* name;
    std::function<void()> cancel;
  };
  const Case cases[] = {
      {"cancel button", [this] { click("passwordPromptCancel"); }},
      {"Escape in the field", [this] { key(Qt::Key_Escape); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    answers.clear();
    outcomes.clear();
    ASSERT_TRUE(show());
    auto request = askForPassword();
    ASSERT_TRUE(request);
    typeText(window.get(), "abc");
    auto* field = qobject_cast<ui::SecretTextField*>(item("passwordPromptField"));
    ASSERT_EQ(field->length(), 3);
    c.cancel();
    // Both ways of cancelling answer the question with nullopt and wipe the typed text.
    EXPECT_EQ(answers, (std::vector<std::optional<std::string>>{std::nullopt})) << "the user's cancel";
    EXPECT_EQ(field->length(), 0) << "what was typed is wiped";
    request->prompter->close();
    // A cancel by the user shows no error, and the gate returns to the face check with system
    // authentication enabled again.
    request->answer(std::unexpected(AuthenticationError::from(AuthenticationErrc::userCancel)));
    settle();
    EXPECT_FALSE(property("gatePromptLayer", "visible").toBool());
    EXPECT_FALSE(property("gateSystemAuthenticationError", "visible").toBool());
    EXPECT_EQ(text("gateStatusText"), "Look toward the camera");
    EXPECT_TRUE(property("gateSystemAuthenticationButton", "enabled").toBool());
    EXPECT_TRUE(outcomes.empty()) << "Escape in the card does not leave the gate";
    delete screen;
    screen = nullptr;
  }
}

TEST_F(AppUnlockGateView, LeavingStaysPossibleWhileThePasswordCardShows) {
  ASSERT_TRUE(show());
  auto request = askForPassword();
  ASSERT_TRUE(request);
  ASSERT_TRUE(property("gatePromptLayer", "visible").toBool());
  typeText(window.get(), "half");
  click("gateLeaveButton");
  EXPECT_EQ(outcomes, std::vector<std::string>{"leave"});
  // Leaving while the card shows invalidates the authentication context once; the stack's close
  // then wipes the field.
  EXPECT_EQ(authentication->invalidations, 1) << "the prompt is dismissed";
  request->prompter->close();  // what the authentication stack does when its context is invalidated
  settle();
  EXPECT_EQ(property("passwordPromptField", "length").toInt(), 0) << "what was typed is wiped";
}

TEST_F(AppUnlockGateView, MessagesOfTheStackShowOnTheCard) {
  ASSERT_TRUE(show());
  click("gateSystemAuthenticationButton");
  mainQueue->runUntilIdle();
  auto request = authentication->requests.back();
  // A message before any question shows the card with the gate's reason and no field; the second
  // message, flagged true, replaces the first.
  request->prompter->showMessage("Place your finger on the fingerprint reader", false);
  settle();
  EXPECT_TRUE(property("gatePromptLayer", "visible").toBool());
  EXPECT_EQ(text("passwordPromptReason"), "Open Terminal") << "the gate's reason before any question";
  EXPECT_FALSE(property("passwordPromptFieldBox", "visible").toBool()) << "nothing to type yet";
  EXPECT_EQ(text("passwordPromptMessageText"), "Place your finger on the fingerprint reader");
  request->prompter->showMessage("Failed to match fingerprint", true);
  settle();
  EXPECT_EQ(text("passwordPromptMessageText"), "Failed to match fingerprint");
  // Cancel with no question on show ends the prompt from the program.
  click("passwordPromptCancel");
  EXPECT_EQ(authentication->invalidations, 1);
  request->prompter->close();
  settle();
  EXPECT_FALSE(property("gatePromptLayer", "visible").toBool());
  EXPECT_FALSE(property("gateSystemAuthenticationError", "visible").toBool());
}

TEST_F(AppUnlockGateView, WithoutAProfileTheCapsuleSaysSo) {
  // Removing the saved profile before showing makes the gate report that no face is enrolled,
  // while system authentication stays available.
  ASSERT_TRUE(store->remove());
  ASSERT_TRUE(show());
  EXPECT_EQ(text("notchTitle"), "FACE NOT RECOGNIZED");
  EXPECT_EQ(text("gateStatusText"), "No enrolled face profile was found.");
  EXPECT_TRUE(property("gateSystemAuthenticationButton", "enabled").toBool());
}

}  // namespace
}  // namespace nivora::testing
