#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <memory>

#include "darodo/unlock_view_model.h"
#include "ui/support/published_property.h"

namespace nivora::ui {

// The state of a verification as QML names it: UnlockStateValue.LookingForFace … .NotRecognized.
class UnlockStateValue : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("UnlockStateValue only names the verification states")

 public:
  enum State {
    LookingForFace = static_cast<int>(UnlockState::lookingForFace),
    FaceFound = static_cast<int>(UnlockState::faceFound),
    BlinkOnce = static_cast<int>(UnlockState::blinkOnce),
    Checking = static_cast<int>(UnlockState::checking),
    Unlocked = static_cast<int>(UnlockState::unlocked),
    NotRecognized = static_cast<int>(UnlockState::notRecognized),
  };
  Q_ENUM(State)
};

// One verification session as a screen sees it. The screen makes one per presentation and owns
// it; the session stops when the bridge goes. Main thread.
class UnlockBridge : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("The application bridge makes verification sessions")
  Q_PROPERTY(int state READ state NOTIFY stateChanged)
  Q_PROPERTY(bool unlocked READ unlocked NOTIFY unlockedChanged)
  Q_PROPERTY(QString blinkInstruction READ blinkInstruction NOTIFY blinkInstructionChanged)

 public:
  explicit UnlockBridge(std::shared_ptr<UnlockViewModel> session, QObject* parent = nullptr);
  ~UnlockBridge() override;

  int state() const { return state_.value(); }
  bool unlocked() const { return unlocked_.value(); }
  QString blinkInstruction() const { return blinkInstruction_.value(); }

  Q_INVOKABLE void start() { session_->start(); }
  Q_INVOKABLE void stop() { session_->stop(); }

  const std::shared_ptr<UnlockViewModel>& session() const { return session_; }

 Q_SIGNALS:
  void stateChanged();
  void unlockedChanged();
  void blinkInstructionChanged();

 private:
  std::shared_ptr<UnlockViewModel> session_;
  PublishedProperty<UnlockState, int> state_;
  PublishedProperty<bool> unlocked_;
  PublishedProperty<std::string, QString> blinkInstruction_;
};

}  // namespace nivora::ui
