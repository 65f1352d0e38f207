/*
 * Mirrors the login item service's status into isEnabled_, requiresApproval_ and errorMessage_,
 * and registers or unregisters the item on request. Every path re-reads the status through
 * refresh, so the published values follow the service rather than the request.
 */
#include "app/launch_at_login_controller.h"

namespace nivora {

LaunchAtLoginController::LaunchAtLoginController(std::shared_ptr<LoginItemService> service)
    : service_(std::move(service)) {
  refresh();
}

void LaunchAtLoginController::refresh() {
  // Clears any earlier error before reading the status again.
  errorMessage_.set(std::nullopt);
  const int status = service_->status();
  switch (static_cast<LoginItemStatus>(status)) {
    case LoginItemStatus::notRegistered:
    case LoginItemStatus::notFound:
      isEnabled_.set(false);
      requiresApproval_.set(false);
      return;
    case LoginItemStatus::enabled:
      isEnabled_.set(true);
      requiresApproval_.set(false);
      return;
    case LoginItemStatus::requiresApproval:
      isEnabled_.set(true);
      requiresApproval_.set(true);
      return;
  }
  // Reached only for status values outside LoginItemStatus.
  isEnabled_.set(false);
  requiresApproval_.set(false);
  errorMessage_.set(unknownStatusMessage);
}

void LaunchAtLoginController::setEnabled(bool enabled) {
  errorMessage_.set(std::nullopt);
  const auto status = static_cast<LoginItemStatus>(service_->status());
  const bool registered = status == LoginItemStatus::enabled || status == LoginItemStatus::requiresApproval;
  const bool unregistered = status == LoginItemStatus::notRegistered || status == LoginItemStatus::notFound;
  // Enabling while the status is requiresApproval, or any request under an unknown status, only
  // refreshes; an unknown status then gets its message.
  if ((enabled && !unregistered) || (!enabled && !registered)) {
    refresh();
    return;
  }
  const auto outcome = enabled ? service_->registerItem() : service_->unregisterItem();
  refresh();
  // Set after refresh, because refresh clears errorMessage_.
  if (!outcome) {
    errorMessage_.set(std::string(enabled ? enableFailurePrefix : disableFailurePrefix) + outcome.error().message());
  }
}

}  // namespace nivora
