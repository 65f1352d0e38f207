/*
 * Decides whether the program may end. A quit request is refused while a password prompt is open;
 * otherwise it is deferred until the authorization answers, and that answer is passed on to the
 * program.
 */
#include "app/app_delegate.h"

namespace nivora {

NivoraAppDelegate::NivoraAppDelegate(std::shared_ptr<ProtectionActionAuthorization> authorization,
                                     std::shared_ptr<ProgramApplication> program)
    : authorization_(std::move(authorization)), program_(program) {}

NivoraAppDelegate::TerminateReply NivoraAppDelegate::applicationShouldTerminate() {
  if (authorization_->isAuthenticating().get()) return TerminateReply::cancel;
  // A weak pointer, so the pending request does not keep the program alive; if the program is
  // gone, the answer is dropped.
  std::weak_ptr<ProgramApplication> program = program_;
  authorization_->request(ProtectionActionAuthorization::quitReason, [program](bool authorized) {
    if (auto strong = program.lock()) strong->replyToApplicationShouldTerminate(authorized);
  });
  return TerminateReply::later;
}

}  // namespace nivora
