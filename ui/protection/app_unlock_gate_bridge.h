#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <memory>

#include "darodo/app_unlock_gate_view_model.h"
#include "platform/gate_window.h"
#include "ui/shared/password_prompt_bridge.h"
#include "ui/support/published_property.h"

namespace nivora::ui {

// The gate screen's model as AppUnlockGateView sees it. Made by the gate panel for its screen;
// the panel tells it when the screen appears and disappears. Main thread.
class AppUnlockGateBridge : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("The gate panel makes the AppUnlockGateBridge for its screen")
  Q_PROPERTY(QString applicationName READ applicationName CONSTANT)
  // An icon-theme name or an absolute path, for ApplicationIconImage.
  Q_PROPERTY(QString applicationIcon READ applicationIcon CONSTANT)
  // "Open " and the application's name: why the system's authentication asks.
  Q_PROPERTY(QString reason READ reason CONSTANT)
  Q_PROPERTY(QString notchTitle READ notchTitle NOTIFY statusChanged)
  Q_PROPERTY(QString notchDetail READ notchDetail NOTIFY statusChanged)
  Q_PROPERTY(QString notchSymbol READ notchSymbol NOTIFY statusChanged)
  Q_PROPERTY(Tint tint READ tint NOTIFY statusChanged)
  Q_PROPERTY(int stateEvent READ stateEvent NOTIFY statusChanged)
  Q_PROPERTY(bool notchActive READ notchActive NOTIFY statusChanged)
  Q_PROPERTY(bool canAuthenticateWithSystem READ canAuthenticateWithSystem NOTIFY statusChanged)
  Q_PROPERTY(bool usingSystemAuthentication READ usingSystemAuthentication NOTIFY usingSystemAuthenticationChanged)
  // Empty when there is none to show.
  Q_PROPERTY(QString systemAuthenticationError READ systemAuthenticationError NOTIFY systemAuthenticationErrorChanged)
  // The panel's own password field answers the system's authentication.
  Q_PROPERTY(nivora::ui::PasswordPromptBridge* prompt READ prompt CONSTANT)

 public:
  enum Tint { Accent, Warning, Danger, Success };
  Q_ENUM(Tint)

  AppUnlockGateBridge(const GateScreenContent& content, const AppUnlockGateServices& services,
                      QObject* parent = nullptr);
  ~AppUnlockGateBridge() override;

  QString applicationName() const { return name_; }
  QString applicationIcon() const { return icon_; }
  QString reason() const;
  QString notchTitle() const { return QString::fromStdString(status_.value().title); }
  QString notchDetail() const { return QString::fromStdString(status_.value().detail); }
  QString notchSymbol() const { return QString::fromStdString(status_.value().symbol); }
  Tint tint() const;
  int stateEvent() const { return status_.value().event; }
  bool notchActive() const { return status_.value().isNotchActive; }
  bool canAuthenticateWithSystem() const { return status_.value().canAuthenticateWithSystem; }
  bool usingSystemAuthentication() const { return usingSystemAuthentication_.value(); }
  QString systemAuthenticationError() const;
  PasswordPromptBridge* prompt() const { return prompt_.get(); }

  // "Back to other apps".
  Q_INVOKABLE void leave();
  // "Use Fingerprint or Password".
  Q_INVOKABLE void authenticateWithSystem();
  // The password field's cancel button.
  Q_INVOKABLE void cancelSystemAuthentication();

  // From the panel.
  void didAppear();
  void didDisappear();

  const std::shared_ptr<AppUnlockGateViewModel>& model() const { return model_; }

 Q_SIGNALS:
  void statusChanged();
  void usingSystemAuthenticationChanged();
  void systemAuthenticationErrorChanged();

 private:
  QString name_;
  QString icon_;
  std::shared_ptr<AppUnlockGateViewModel> model_;
  std::unique_ptr<PasswordPromptBridge> prompt_;
  PublishedProperty<AppUnlockGateStatus> status_;
  PublishedProperty<bool> usingSystemAuthentication_;
  PublishedProperty<std::optional<std::string>> systemAuthenticationError_;
};

}  // namespace nivora::ui
