/*
 * Presents authentication failures as a modal alert. present builds an AuthenticationAlert whose
 * dismiss callback schedules the window's removal and then tells the caller, and shows it in a
 * DialogWindow that binds the alert as its model. A serial number ties each scheduled close to the
 * alert that made it, so a replaced alert's late close leaves the newer one alone.
 */
#include "ui/shared/authentication_alert.h"

#include <QQmlEngine>
#include <QTimer>

#include "ui/shared/dialog_window.h"

namespace nivora::ui {

AuthenticationAlert::AuthenticationAlert(QString title, QString message, QString buttonTitle,
                                         std::function<void()> dismissed, QObject* parent)
    : QObject(parent),
      title_(std::move(title)),
      message_(std::move(message)),
      buttonTitle_(std::move(buttonTitle)),
      dismissed_(std::move(dismissed)) {}

void AuthenticationAlert::dismiss() {
  // exchange empties the callback before calling it, so a second dismiss, such as the button
  // followed by the window's close, does nothing.
  if (auto dismissed = std::exchange(dismissed_, nullptr)) dismissed();
}

AuthenticationAlertPresenter::AuthenticationAlertPresenter(QQmlEngine* engine, QObject* parent)
    : QObject(parent), engine_(engine) {}

AuthenticationAlertPresenter::~AuthenticationAlertPresenter() {
  // The window goes first; dismiss then runs the caller's callback, and the close it schedules is
  // dropped along with the presenter, which is its timer context.
  window_.reset();
  if (alert_) alert_->dismiss();
}

void AuthenticationAlertPresenter::present(const AuthenticationError& error, std::function<void()> dismissed) {
  // One alert at a time: the one showing counts as dismissed.
  if (alert_) alert_->dismiss();
  window_.reset();
  alert_.reset();

  QPointer<AuthenticationAlertPresenter> self = this;
  // Captured so that the scheduled close removes only this alert.
  const quint64 serial = ++serial_;
  alert_ = std::make_unique<AuthenticationAlert>(
      QString::fromUtf8(ProtectionActionAuthorization::alertTitle),
      QString::fromUtf8(ProtectionActionAuthorization::alertMessagePrefix) + QString::fromStdString(error.description),
      QString::fromUtf8(ProtectionActionAuthorization::alertButton), [self, serial, dismissed = std::move(dismissed)] {
        // The window goes away on a later turn: this runs inside its own key or click handler.
        if (self) QTimer::singleShot(0, self.data(), [self, serial] {
          if (self) self->close(serial);
        });
        if (dismissed) dismissed();
      });
  // The raw pointer is safe for the close-request lambda because the window is always reset before
  // the alert it points to.
  AuthenticationAlert* alert = alert_.get();
  window_ = std::make_unique<DialogWindow>(
      engine_.data(), QUrl(QStringLiteral("qrc:/Nivora/shared/AuthenticationAlertView.qml")),
      QVariantMap{{QStringLiteral("model"), QVariant::fromValue(alert)}}, [alert] { alert->dismiss(); });
  window_->present();
}

void AuthenticationAlertPresenter::close(quint64 serial) {
  // Only the alert that was dismissed goes; a newer one stays.
  if (serial != serial_ || !window_) return;
  window_->hide();
  window_.reset();
  alert_.reset();
}

ProtectionActionAuthorization::ReportError AuthenticationAlertPresenter::reportError() {
  QPointer<AuthenticationAlertPresenter> self = this;
  return [self](const AuthenticationError& error, std::function<void()> dismissed) {
    // With the presenter gone, the error is dismissed at once, so the caller is not left waiting.
    if (!self) {
      if (dismissed) dismissed();
      return;
    }
    self->present(error, std::move(dismissed));
  };
}

}  // namespace nivora::ui
