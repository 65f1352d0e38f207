/*
 * Exercises the password prompt model's conversation life cycle. ask opens a conversation with a
 * question and an answer callback, submit or cancel delivers one answer per question, and close
 * ends the conversation. The fixture's recorder turns each delivered answer into a string or
 * nullopt in answers, so each test compares the exact sequence of callback calls. Messages, a
 * waiting question replaced by a new one, a cancel made while nothing waits, and answers arriving
 * after close are each covered.
 */
#include "platform/password_prompt_model.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace nivora {
namespace {

// Shared question for every test; the replacement test copies it and changes only message and
// echo.
const PasswordPrompt question{"Open Terminal", "Password: ", "Return to locked app", false};

class PasswordPromptModelTest : public ::testing::Test {
 protected:
  // Returns a callback that appends the answer's text, or nullopt when the question is released
  // without text, to answers; it captures this, so it must not outlive the fixture.
  PasswordPrompter::Answer recorder() {
    return [this](std::optional<SecretText> answer) {
      answers.push_back(answer ? std::optional<std::string>(answer->view()) : std::nullopt);
    };
  }
  PasswordPromptModel model;
  std::vector<std::optional<std::string>> answers;
};

TEST_F(PasswordPromptModelTest, AQuestionIsShownUntilAnsweredAndTheConversationUntilClosed) {
  // Before any ask the conversation is closed.
  EXPECT_FALSE(model.isOpen().get());
  model.ask(question, recorder());
  EXPECT_TRUE(model.isOpen().get());
  EXPECT_EQ(model.prompt().get(), question);
  EXPECT_TRUE(model.isAwaitingAnswer().get());

  // submit returns true only while a question awaits an answer, and the callback has already run
  // when it returns, since answers is checked on the next line.
  EXPECT_TRUE(model.submit(SecretText("owner secret")));
  EXPECT_EQ(answers, (std::vector<std::optional<std::string>>{"owner secret"}));
  EXPECT_FALSE(model.isAwaitingAnswer().get());
  EXPECT_EQ(model.prompt().get(), question) << "the question stays while its answer is checked";
  // Once answered, nothing awaits, so a second submit and a cancel both report false.
  EXPECT_FALSE(model.submit(SecretText("again"))) << "one answer per question";
  EXPECT_FALSE(model.cancel());

  model.close();
  EXPECT_FALSE(model.isOpen().get());
  EXPECT_FALSE(model.prompt().get());
  // close does not call the callback again: the single recorded answer remains.
  EXPECT_EQ(answers.size(), 1u);
}

TEST_F(PasswordPromptModelTest, MessagesShowUntilTheNextOneOrTheEnd) {
  // The flag passed to showMessage is stored next to the text in Message, false here and true for
  // the failed match below.
  model.showMessage("Place your finger on the reader", false);
  EXPECT_TRUE(model.isOpen().get()) << "a message alone opens the conversation";
  EXPECT_FALSE(model.prompt().get());
  model.ask(question, recorder());
  // ask leaves the current message in place; only a later showMessage or close replaces it.
  EXPECT_EQ(model.message().get(), (PasswordPromptModel::Message{"Place your finger on the reader", false}));
  model.showMessage("Failed to match fingerprint", true);
  EXPECT_EQ(model.message().get(), (PasswordPromptModel::Message{"Failed to match fingerprint", true}));
  model.close();
  EXPECT_FALSE(model.message().get());
}

TEST_F(PasswordPromptModelTest, CancelAnswersWithNothingOrTheNextQuestion) {
  model.ask(question, recorder());
  // Cancelling a waiting question answers it with nullopt and returns true.
  EXPECT_TRUE(model.cancel());
  EXPECT_EQ(answers, (std::vector<std::optional<std::string>>{std::nullopt}));
  model.close();

  // Cancelled while nothing waits: the next question of the same conversation is refused at once.
  answers.clear();
  model.showMessage("Place your finger on the reader", false);
  // This cancel returns false because no question waits, yet it is still remembered until close.
  EXPECT_FALSE(model.cancel());
  model.ask(question, recorder());
  EXPECT_EQ(answers, (std::vector<std::optional<std::string>>{std::nullopt}));
  EXPECT_FALSE(model.isAwaitingAnswer().get());
  model.close();

  // A new conversation starts afresh.
  answers.clear();
  // close dropped the remembered cancel, so this ask waits normally and no answer is delivered
  // yet.
  model.ask(question, recorder());
  EXPECT_TRUE(model.isAwaitingAnswer().get());
  EXPECT_TRUE(answers.empty());
}

TEST_F(PasswordPromptModelTest, ANewQuestionReleasesTheOneStillWaiting) {
  model.ask(question, recorder());
  PasswordPrompt second = question;
  second.message = "Verification code: ";
  second.echo = true;
  std::optional<std::string> secondAnswer;
  model.ask(second, [&](std::optional<SecretText> answer) { secondAnswer = std::string(answer->view()); });
  // Asking again releases the first callback with nullopt and the prompt switches to the second
  // question.
  EXPECT_EQ(answers, (std::vector<std::optional<std::string>>{std::nullopt}));
  EXPECT_EQ(model.prompt().get(), second);
  model.submit(SecretText("123456"));
  EXPECT_EQ(secondAnswer, "123456");
}

TEST_F(PasswordPromptModelTest, AnAnswerAfterTheEndGoesNowhere) {
  model.ask(question, recorder());
  model.close();
  // After close the question's callback is gone, so a late submit returns false and records
  // nothing.
  EXPECT_FALSE(model.submit(SecretText("late")));
  EXPECT_TRUE(answers.empty());
}

}  // namespace
}  // namespace nivora
