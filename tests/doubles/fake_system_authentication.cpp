/*
 * Each context made by FakeSystemAuthentication turns evaluatePolicy into an AuthenticationRequest
 * stored on the owner for the test to answer. The request carries the cancel title and password
 * prompter set on the context beforehand. Invalidating a context cancels its latest request with
 * appCancel.
 */
#include "tests/doubles/fake_system_authentication.h"

namespace nivora::testing {

namespace {

class FakeContext final : public AuthenticationContext {
 public:
  explicit FakeContext(FakeSystemAuthentication& owner) : owner_(owner) {}

  void setLocalizedCancelTitle(std::string title) override { cancelTitle_ = std::move(title); }
  void setPasswordPrompter(std::shared_ptr<PasswordPrompter> prompter) override { prompter_ = std::move(prompter); }
  void evaluatePolicy(AuthenticationPolicy policy, std::string reason, AuthenticationReply reply) override {
    // The title and prompter are captured at this point, so changing them after evaluatePolicy
    // does not affect this request.
    auto request = std::make_shared<AuthenticationRequest>(
        AuthenticationRequest{policy, std::move(reason), cancelTitle_, std::move(reply), prompter_});
    // Only the latest request is tracked, and only weakly; the owner's requests list is what keeps
    // it alive.
    pending_ = request;
    owner_.requests.push_back(std::move(request));
  }
  void invalidate() override {
    ++owner_.invalidations;
    // answer ignores a request that was already answered, so invalidating after the test has
    // answered delivers nothing more; invalidations still counts every call.
    if (auto pending = pending_.lock()) pending->answer(std::unexpected(AuthenticationError::from(AuthenticationErrc::appCancel)));
  }

 private:
  FakeSystemAuthentication& owner_;
  std::string cancelTitle_;
  std::shared_ptr<PasswordPrompter> prompter_;
  std::weak_ptr<AuthenticationRequest> pending_;
};

}  // namespace

std::shared_ptr<AuthenticationContext> FakeSystemAuthentication::makeContext() {
  return std::make_shared<FakeContext>(*this);
}

}  // namespace nivora::testing
