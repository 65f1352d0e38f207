#pragma once

#include <memory>

#include "app/protection_action_authorization.h"
#include "platform/workspace.h"

namespace nivora {

// Answers the program's questions about ending: closing the last window never ends it, and every
// request to quit (the tray menu, Ctrl+Q, the session) needs the account password first.
// Main thread.
class NivoraAppDelegate : public std::enable_shared_from_this<NivoraAppDelegate> {
 public:
  enum class TerminateReply { now, cancel, later };

  NivoraAppDelegate(std::shared_ptr<ProtectionActionAuthorization> authorization,
                    std::shared_ptr<ProgramApplication> program);

  bool applicationShouldTerminateAfterLastWindowClosed() const { return false; }
  // Refused at once while another password request is open; otherwise asks, answers `later`, and
  // replies to the program once the user has answered.
  TerminateReply applicationShouldTerminate();

 private:
  std::shared_ptr<ProtectionActionAuthorization> authorization_;
  std::weak_ptr<ProgramApplication> program_;
};

}  // namespace nivora
