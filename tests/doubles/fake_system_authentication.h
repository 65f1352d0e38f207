#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/system_authentication.h"

namespace nivora::testing {

// One evaluation asked of the fake system authentication, answered by the test.
struct AuthenticationRequest {
  AuthenticationPolicy policy;
  std::string reason;
  std::string cancelTitle;
  AuthenticationReply reply;
  // Where the context's questions are answered (none: the service's default).
  std::shared_ptr<PasswordPrompter> prompter;
  bool answered = false;

  void answer(AuthenticationResult result) {
    if (answered) return;
    answered = true;
    reply(std::move(result));
  }
};

class FakeSystemAuthentication final : public SystemAuthentication {
 public:
  std::shared_ptr<AuthenticationContext> makeContext() override;

  std::vector<std::shared_ptr<AuthenticationRequest>> requests;
  int invalidations = 0;
};

}  // namespace nivora::testing
