#pragma once

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/password_prompter.h"
#include "platform/system_authentication.h"
#include "support/main_queue.h"

namespace nivora {

// The system's authentication through PAM, for the account running the program. Each evaluation
// is one PAM transaction on a thread of its own; its questions are answered by a password field
// the program draws (the context's prompter, else the default one).
class PamSystemAuthentication final : public SystemAuthentication {
 public:
  struct Configuration {
    // The device owner: `@include common-auth`, so whatever the system has configured (a
    // fingerprint reader too) works.
    std::string deviceOwnerService = "nivora-darodo";
    // The account password only (pam_unix).
    std::string passwordService = "nivora-darodo-password";
    // Where PAM looks for service files. A service found in none of them is refused rather than
    // left to PAM's fallback service "other", which would ask something else.
    std::vector<std::filesystem::path> serviceDirectories = {"/etc/pam.d", "/usr/lib/pam.d"};
  };

  PamSystemAuthentication(std::shared_ptr<MainQueue> mainQueue, std::shared_ptr<PasswordPrompter> defaultPrompter,
                          Configuration configuration);
  PamSystemAuthentication(std::shared_ptr<MainQueue> mainQueue, std::shared_ptr<PasswordPrompter> defaultPrompter)
      : PamSystemAuthentication(std::move(mainQueue), std::move(defaultPrompter), Configuration{}) {}

  std::shared_ptr<AuthenticationContext> makeContext() override;

  const std::string& serviceFor(AuthenticationPolicy policy) const;
  bool isServiceInstalled(const std::string& service) const;
  // PAM threads still alive, including those whose answer is no longer wanted.
  int runningConversations() const { return *runningThreads_; }

  // What the contexts share with the service.
  struct Shared;

 private:
  std::shared_ptr<Shared> shared_;
  std::shared_ptr<std::atomic<int>> runningThreads_;
};

}  // namespace nivora
