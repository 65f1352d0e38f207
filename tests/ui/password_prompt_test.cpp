// The password field, the password window that asks before protection is weakened, and the
// alert of a refused change, on a private X server.
#include <QGuiApplication>
#include <QClipboard>
#include <QPointer>
#include <QQuickItem>
#include <QTest>

#include "app/protection_action_authorization.h"
#include "tests/ui/gui_test.h"
#include "ui/shared/authentication_alert.h"
#include "ui/shared/dialog_window.h"
#include "ui/shared/password_prompt_window.h"
#include "ui/shared/secret_text_field.h"

namespace nivora::testing {
namespace {

// The fixture puts a SecretTextField in an Item that counts accepted signals and Escape presses.
// It keeps that root so the counts can be read, and focuses the field so typed keys reach it.
class SecretField : public QmlTest {
 protected:
  ui::SecretTextField* field() {
    auto* root = create(R"(
      import QtQuick
      import Nivora
      Item {
          width: 300; height: 40
          property int accepted: 0
          property int escapes: 0
          Keys.onEscapePressed: escapes += 1
          SecretTextField {
              objectName: "field"
              width: 300; height: 30
              onAccepted: parent.accepted += 1
          }
      })");
    // create has already recorded a failure, and the tests stop at ASSERT_TRUE(secret).
    if (!root) return nullptr;
    this->root = root;
    auto* secret = qobject_cast<ui::SecretTextField*>(find(root, "field"));
    secret->forceActiveFocus();
    return secret;
  }
  QQuickItem* root = nullptr;
};

TEST_F(SecretField, KeepsWhatIsTypedAndHandsItOverOnce) {
  auto* secret = field();
  ASSERT_TRUE(secret);
  // Eight characters, two of them outside ASCII, give a length of 8, so length counts characters.
  typeText(window.get(), QStringLiteral("pässwörd"));
  EXPECT_EQ(secret->length(), 8);
  QTest::keyClick(window.get(), Qt::Key_Backspace);  // one character, two bytes
  typeText(window.get(), "d!");
  // 8 − 1 + 2 = 9: Backspace removed the last d, and "d!" added two characters.
  EXPECT_EQ(secret->length(), 9);
  QTest::keyClick(window.get(), Qt::Key_Return);
  EXPECT_EQ(root->property("accepted").toInt(), 1);
  // take hands the text over and empties the field.
  const SecretText taken = secret->take();
  EXPECT_EQ(taken.view(), "pässwörd!");
  EXPECT_EQ(secret->length(), 0);
  EXPECT_EQ(secret->take().view(), "") << "taken once";
}

TEST_F(SecretField, EditingKeysAndWhatItLeavesToOthers) {
  auto* secret = field();
  ASSERT_TRUE(secret);
  typeText(window.get(), "abc");
  // Each clearing shortcut gets fresh "abc" to clear.
  QTest::keyClick(window.get(), Qt::Key_U, Qt::ControlModifier);
  EXPECT_EQ(secret->length(), 0) << "Ctrl+U clears";
  typeText(window.get(), "abc");
  QTest::keyClick(window.get(), Qt::Key_Backspace, Qt::ControlModifier);
  EXPECT_EQ(secret->length(), 0) << "Ctrl+Backspace clears";
  QTest::keyClick(window.get(), Qt::Key_Escape);
  EXPECT_EQ(root->property("escapes").toInt(), 1) << "Escape goes on to the items around the field";
  // Ctrl+A and Tab go to an empty field, so any text they typed would show in the length.
  QTest::keyClick(window.get(), Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(window.get(), Qt::Key_Tab);
  EXPECT_EQ(secret->length(), 0) << "shortcuts and Tab are not typed";

  // The clipboard is cleared after the check so the pasted text does not stay there.
  QGuiApplication::clipboard()->setText("from the manager\nsecond line");
  QTest::keyClick(window.get(), Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(secret->take().view(), "from the manager") << "a paste takes the first line";
  QGuiApplication::clipboard()->clear();

  // Made read-only on an empty field, the field must not take a typed x.
  secret->setReadOnly(true);
  typeText(window.get(), "x");
  EXPECT_EQ(secret->length(), 0) << "read-only while an answer is checked";
}

TEST_F(SecretField, StopsAtTheLongestAnswerTheStackTakes) {
  auto* secret = field();
  ASSERT_TRUE(secret);
  // 600 one-byte x's end at maximumBytes only if typing stops at the limit, and take then returns
  // exactly that many bytes.
  const QString lots(600, QLatin1Char('x'));
  typeText(window.get(), lots);
  EXPECT_EQ(secret->length(), static_cast<int>(ui::SecretTextField::maximumBytes));
  EXPECT_EQ(secret->take().size(), ui::SecretTextField::maximumBytes);
}

TEST_F(SecretField, DrawsDotsNotTheText) {
  auto* secret = field();
  ASSERT_TRUE(secret);
  typeText(window.get(), "iiii");
  // Narrow i's and wide W's put the cursor at the same x only if every character is drawn as the
  // same dot.
  const double dots = secret->cursorX();
  secret->clear();
  typeText(window.get(), "WWWW");
  EXPECT_EQ(secret->cursorX(), dots) << "every character is the same dot";
  // With echo on, the four W's are measured as shown, and eight W's must then reach further.
  secret->setEcho(true);
  const double shown = secret->cursorX();
  secret->clear();
  typeText(window.get(), "WWWWWWWW");
  EXPECT_GT(secret->cursorX(), shown) << "an answer that is not secret is shown as typed";
}

// The texts are lower case with a trailing space, while the window shows "Pause app protection"
// and "Password:".
const PasswordPrompt pauseQuestion{"pause app protection", "Password: ", "Cancel", false};

// The fixture shows a password prompt window on the shared engine. ask records each answer as its
// text, or nullopt when the user cancels.
class PasswordWindow : public QmlTest {
 protected:
  void TearDown() override {
    // The prompt is destroyed before the base TearDown, so anything Qt reports while it goes
    // counts as this test's warnings.
    prompt.reset();
    QmlTest::TearDown();
  }
  void ask() {
    prompt->prompter()->ask(pauseQuestion, [this](std::optional<SecretText> answer) {
      // The answer's text is copied into a std::string, which outlives the SecretText.
      answers.push_back(answer ? std::optional<std::string>(answer->view()) : std::nullopt);
    });
  }
  QQuickItem* item(const char* name) {
    auto* found = find(prompt->window()->rootObject(), name);
    EXPECT_TRUE(found) << name;
    return found;
  }
  // Waits up to 20 s. Waiting for a hidden window still needs the window object to exist, because
  // a missing window never passes.
  bool waitForWindow(bool shown) {
    return QTest::qWaitFor([&] { return prompt->window() && prompt->window()->isExposed() == shown; }, 20000);
  }

  // Built on the fixture's engine, which belongs to the base class and so exists before this
  // member.
  std::unique_ptr<ui::PasswordPromptWindow> prompt = std::make_unique<ui::PasswordPromptWindow>(engine.get());
  std::vector<std::optional<std::string>> answers;
};

TEST_F(PasswordWindow, AsksInASmallWindowAndAnswersWithWhatWasTyped) {
  EXPECT_FALSE(prompt->window()) << "no window until something is asked";
  ask();
  ASSERT_TRUE(waitForWindow(true));
  auto* view = prompt->window();
  EXPECT_EQ(view->title(), "Nivora Darodo");
  EXPECT_EQ(view->modality(), Qt::ApplicationModal);
  EXPECT_LT(view->width(), 600);
  EXPECT_EQ(item("passwordPromptReason")->property("text").toString(), "Pause app protection");
  EXPECT_EQ(item("passwordPromptQuestion")->property("text").toString(), "Password:");
  EXPECT_EQ(find(item("passwordPromptCancel"), "buttonLabel")->property("text").toString(), "Cancel");
  // Typed keys go to the focused item, so the test waits for the field to have focus.
  ASSERT_TRUE(QTest::qWaitFor([&] { return item("passwordPromptField")->hasActiveFocus(); }, 20000));

  typeText(view, "account secret");
  QTest::keyClick(view, Qt::Key_Return);
  EXPECT_EQ(answers, (std::vector<std::optional<std::string>>{"account secret"}));
  // After Return, the field is empty because its text was handed to the answer.
  EXPECT_EQ(item("passwordPromptField")->property("length").toInt(), 0);
  prompt->model()->close();
  EXPECT_TRUE(waitForWindow(false)) << "the window goes with the conversation";
}

// Each case asks again, cancels one way and expects a single nullopt answer. It then closes the
// conversation and waits for the window to hide before the next case.
TEST_F(PasswordWindow, EscapeCancelAndTheCloseButtonAreTheUsersCancel) {
  struct Case {
    const char* name;
    std::function<void(QQuickView*)> cancel;
  };
  const Case cases[] = {
      {"Escape", [](QQuickView* view) { QTest::keyClick(view, Qt::Key_Escape); }},
      {"cancel button",
       [this](QQuickView* view) {
         auto* button = item("passwordPromptCancel");
         // Clicks the centre of the cancel button, mapped into window coordinates.
         QTest::mouseClick(view, Qt::LeftButton, {},
                           button->mapToScene(QPointF(button->width() / 2, button->height() / 2)).toPoint());
       }},
      {"window close", [](QQuickView* view) { view->close(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    answers.clear();
    ask();
    ASSERT_TRUE(waitForWindow(true));
    ASSERT_TRUE(QTest::qWaitFor([&] { return item("passwordPromptField")->hasActiveFocus(); }, 20000));
    c.cancel(prompt->window());
    EXPECT_EQ(answers, (std::vector<std::optional<std::string>>{std::nullopt}));
    prompt->model()->close();
    ASSERT_TRUE(waitForWindow(false));
  }
}

// The authenticator keeps the reply it is given and asks through this window. Whatever is typed,
// the reply fails with authenticationFailed, and the error goes to the alert presenter.
TEST_F(PasswordWindow, RefusedChangesAreReportedInAnAlertUntilDismissed) {
  // The authorization with this window's prompt and the alert: the password is refused.
  ui::AuthenticationAlertPresenter alerts(engine.get());
  // The reply is shared with the prompt's callback, which runs after the authenticator has
  // returned.
  std::shared_ptr<AuthenticationReply> reply = std::make_shared<AuthenticationReply>();
  auto authorization = ProtectionActionAuthorization::create(
      mainQueue,
      [&](const std::string& reason, AuthenticationReply answer) {
        *reply = answer;
        prompt->prompter()->ask({reason, "Password: ", "Cancel", false}, [reply](std::optional<SecretText>) {
          (*reply)(std::unexpected(AuthenticationError::from(AuthenticationErrc::authenticationFailed)));
        });
      },
      alerts.reportError());
  std::vector<bool> completions;
  authorization->request(ProtectionActionAuthorization::quitReason, [&](bool allowed) { completions.push_back(allowed); });
  // Work the request left on the manual main queue runs here, before the window is awaited.
  mainQueue->runUntilIdle();
  ASSERT_TRUE(waitForWindow(true));
  EXPECT_EQ(item("passwordPromptReason")->property("text").toString(), "Quit Nivora and stop app protection");
  ASSERT_TRUE(QTest::qWaitFor([&] { return item("passwordPromptField")->hasActiveFocus(); }, 20000));
  typeText(prompt->window(), "wrong");
  QTest::keyClick(prompt->window(), Qt::Key_Return);
  prompt->model()->close();

  ASSERT_TRUE(alerts.window());
  ASSERT_TRUE(QTest::qWaitFor([&] { return alerts.window()->isExposed(); }, 20000));
  auto* root = alerts.window()->rootObject();
  EXPECT_EQ(find(root, "authenticationAlertTitle")->property("text").toString(), "Authentication required");
  EXPECT_EQ(find(root, "authenticationAlertMessage")->property("text").toString(),
            "Nivora kept protection unchanged. Authentication failed.");
  auto* ok = find(root, "authenticationAlertButton");
  EXPECT_EQ(find(ok, "buttonLabel")->property("text").toString(), "OK");
  EXPECT_TRUE(completions.empty()) << "the caller hears no until the alert is dismissed";
  EXPECT_TRUE(authorization->isAuthenticating().get());

  // Only the click on OK calls back with false and ends authentication.
  QTest::mouseClick(alerts.window(), Qt::LeftButton, {}, ok->mapToScene(QPointF(ok->width() / 2, ok->height() / 2)).toPoint());
  EXPECT_EQ(completions, std::vector<bool>{false});
  EXPECT_FALSE(authorization->isAuthenticating().get());
  EXPECT_TRUE(QTest::qWaitFor([&] { return !alerts.window(); }, 20000)) << "the alert goes";
}

// Return, Escape and closing the window each dismiss the alert. Each is sent a second time if the
// window survives the first, and the callback must still run once.
TEST_F(PasswordWindow, AnAlertIsDismissedByKeysAndByItsWindowOnce) {
  ui::AuthenticationAlertPresenter alerts(engine.get());
  for (const auto& dismiss : std::vector<std::function<void(QQuickView*)>>{
           [](QQuickView* view) { QTest::keyClick(view, Qt::Key_Return); },
           [](QQuickView* view) { QTest::keyClick(view, Qt::Key_Escape); },
           [](QQuickView* view) { view->close(); },
       }) {
    int dismissed = 0;
    alerts.present(AuthenticationError::from(AuthenticationErrc::authenticationFailed), [&] { ++dismissed; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return alerts.window() && alerts.window()->isExposed(); }, 20000));
    // The key cases need the alert window to be active to receive them.
    ASSERT_TRUE(QTest::qWaitFor([&] { return alerts.window()->isActive(); }, 20000));
    // QPointer turns null if the first dismissal deletes the window, so the second is only sent to
    // a window that still exists.
    QPointer<ui::DialogWindow> view = alerts.window();
    dismiss(view);
    if (view) dismiss(view);
    EXPECT_EQ(dismissed, 1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !alerts.window(); }, 20000));
  }
}

}  // namespace
}  // namespace nivora::testing
