#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <memory>

#include "app/protection_action_authorization.h"

class QQmlEngine;

namespace nivora::ui {

class DialogWindow;

// One alert as AuthenticationAlertView shows it: a title, a message and one button.
class AuthenticationAlert : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("Alerts are made by the AuthenticationAlertPresenter")
  Q_PROPERTY(QString title READ title CONSTANT)
  Q_PROPERTY(QString message READ message CONSTANT)
  Q_PROPERTY(QString buttonTitle READ buttonTitle CONSTANT)

 public:
  AuthenticationAlert(QString title, QString message, QString buttonTitle, std::function<void()> dismissed,
                      QObject* parent = nullptr);

  QString title() const { return title_; }
  QString message() const { return message_; }
  QString buttonTitle() const { return buttonTitle_; }

  // The button, Return, Escape or the window's close. The first one counts.
  Q_INVOKABLE void dismiss();

 private:
  QString title_;
  QString message_;
  QString buttonTitle_;
  std::function<void()> dismissed_;
};

// Shows the alert of a protection change that was not authorised ("Authentication required" /
// "Nivora kept protection unchanged. " and the error's description / "OK") in a small modal
// window, and tells the authorization once the user dismissed it. GUI thread; the engine must
// outlive it.
class AuthenticationAlertPresenter final : public QObject {
  Q_OBJECT

 public:
  explicit AuthenticationAlertPresenter(QQmlEngine* engine, QObject* parent = nullptr);
  ~AuthenticationAlertPresenter() override;

  // Shows the alert for `error`; `dismissed` runs once, when the user has dismissed it (at once
  // when another alert replaces it, or when the presenter goes away).
  void present(const AuthenticationError& error, std::function<void()> dismissed);
  // The authorization's ReportError, for as long as the presenter exists (afterwards the error is
  // dismissed at once).
  ProtectionActionAuthorization::ReportError reportError();

  // The alert's window while one shows, for tests.
  DialogWindow* window() const { return window_.get(); }

 private:
  void close(quint64 serial);

  QPointer<QQmlEngine> engine_;
  quint64 serial_ = 0;
  std::unique_ptr<AuthenticationAlert> alert_;
  std::unique_ptr<DialogWindow> window_;
};

}  // namespace nivora::ui
