/*
 * Declares the QML bridge for launch at login. Three read-only properties mirror the controller's
 * published state, and the invokables pass requests straight to the controller, whose changes
 * return through the mirrors. It also declares toQString, which AppBridge uses too.
 */
#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <memory>
#include <optional>
#include <string>

#include "app/launch_at_login_controller.h"
#include "ui/support/published_property.h"

namespace nivora::ui {

QString toQString(const std::optional<std::string>& text);

// Launch at login as QML sees it. Main thread.
class LaunchAtLoginBridge : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("The program makes the LaunchAtLoginBridge around its controller")
  Q_PROPERTY(bool isEnabled READ isEnabled NOTIFY isEnabledChanged)
  Q_PROPERTY(bool requiresApproval READ requiresApproval NOTIFY requiresApprovalChanged)
  // Empty when there is none.
  Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY errorMessageChanged)

 public:
  explicit LaunchAtLoginBridge(std::shared_ptr<LaunchAtLoginController> controller, QObject* parent = nullptr);

  bool isEnabled() const { return isEnabled_.value(); }
  bool requiresApproval() const { return requiresApproval_.value(); }
  QString errorMessage() const { return errorMessage_.value(); }

  // Nothing is set here; the property changes only when the controller publishes a new value.
  Q_INVOKABLE void setEnabled(bool enabled) { controller_->setEnabled(enabled); }
  Q_INVOKABLE void refresh() { controller_->refresh(); }
  Q_INVOKABLE void openSystemSettings() { controller_->openSystemSettings(); }

 Q_SIGNALS:
  void isEnabledChanged();
  void requiresApprovalChanged();
  void errorMessageChanged();

 private:
  // Declared before the mirrors, because their initializers read controller_.
  std::shared_ptr<LaunchAtLoginController> controller_;
  PublishedProperty<bool> isEnabled_;
  PublishedProperty<bool> requiresApproval_;
  PublishedProperty<std::optional<std::string>, QString> errorMessage_;
};

}  // namespace nivora::ui
