#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <memory>

#include "platform/password_prompt_model.h"
#include "ui/support/published_property.h"

namespace nivora::ui {

// A PasswordPromptModel as the password cards see it: the question on show, the messages of the
// authentication stack, and the user's answer or cancel. Main thread.
class PasswordPromptBridge : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("A PasswordPromptBridge is made by the program around its password prompt")
  // A conversation is showing (from its first question or message until it ends).
  Q_PROPERTY(bool open READ open NOTIFY openChanged)
  // A question waits for the user's answer; otherwise the answer is being checked.
  Q_PROPERTY(bool awaitingAnswer READ awaitingAnswer NOTIFY awaitingAnswerChanged)
  Q_PROPERTY(QString reason READ reason NOTIFY promptChanged)
  // What the authentication stack asks ("Password:"), without trailing blanks.
  Q_PROPERTY(QString question READ question NOTIFY promptChanged)
  Q_PROPERTY(QString cancelTitle READ cancelTitle NOTIFY promptChanged)
  Q_PROPERTY(bool echo READ echo NOTIFY promptChanged)
  Q_PROPERTY(QString message READ message NOTIFY messageChanged)
  Q_PROPERTY(bool messageIsError READ messageIsError NOTIFY messageChanged)

 public:
  explicit PasswordPromptBridge(std::shared_ptr<PasswordPromptModel> model, QObject* parent = nullptr);

  bool open() const { return open_.value(); }
  bool awaitingAnswer() const { return awaitingAnswer_.value(); }
  QString reason() const;
  QString question() const;
  QString cancelTitle() const;
  bool echo() const;
  QString message() const;
  bool messageIsError() const;

  // Answers the waiting question with what the SecretTextField `field` holds, and wipes the
  // field. False (and the field wiped all the same) when no question waits.
  Q_INVOKABLE bool submit(QObject* field);
  // The cancel button.
  Q_INVOKABLE bool cancel();

  const std::shared_ptr<PasswordPromptModel>& model() const { return model_; }

 Q_SIGNALS:
  void openChanged();
  void awaitingAnswerChanged();
  void promptChanged();
  void messageChanged();

 private:
  std::shared_ptr<PasswordPromptModel> model_;
  PublishedProperty<bool> open_;
  PublishedProperty<bool> awaitingAnswer_;
  PublishedProperty<std::optional<PasswordPrompt>> prompt_;
  PublishedProperty<std::optional<PasswordPromptModel::Message>> message_;
};

}  // namespace nivora::ui
