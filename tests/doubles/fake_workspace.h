/*
 * Doubles for the desktop workspace and for the program's own application object.
 * FakeRunningApplication answers its properties from fields the test sets and turns hide, unhide
 * and activate requests into lines in a RequestLog shared by every application one FakeWorkspace
 * launches. FakeWorkspace keeps the running list, the frontmost handle and two signals; its
 * helpers change state and emit events to handlers subscribed through the Workspace interface.
 * FakeProgram counts activation and terminate requests and emits its own lifecycle signals on
 * demand.
 */
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/workspace.h"
#include "support/signal.h"

namespace nivora::testing {

// Every request made to any fake application, in order, as "hide com.a 101".
using RequestLog = std::vector<std::string>;

class FakeRunningApplication final : public RunningApplication {
 public:
  // The log is shared rather than copied, so entries from several applications interleave in call
  // order.
  FakeRunningApplication(std::optional<std::string> bundleIdentifier, ProcessIdentifier processIdentifier,
                         ActivationPolicy policy, std::shared_ptr<RequestLog> log)
      : bundleIdentifier_(std::move(bundleIdentifier)), processIdentifier_(processIdentifier), policy_(policy),
        log_(std::move(log)) {}

  std::optional<std::string> bundleIdentifier() const override { return bundleIdentifier_; }
  ProcessIdentifier processIdentifier() const override { return processIdentifier_; }
  ActivationPolicy activationPolicy() const override { return policy_; }
  std::optional<std::string> localizedName() const override { return name; }
  std::optional<ApplicationIcon> icon() const override { return iconValue; }
  std::optional<std::string> bundleLocation() const override { return location; }
  bool isTerminated() const override { return terminated; }
  bool isActive() const override { return active; }
  bool isHidden() const override { return hidden; }

  // Requests do not change hidden or active; the test sets those fields itself to play the
  // desktop's answer.
  void hide() override { record("hide"); }
  void unhide() override { record("unhide"); }
  void activate(ActivationOptions options) override {
    // An allWindows activation logs "activate-all"; any other options log plain "activate".
    record(options == ActivationOptions::allWindows ? "activate-all" : "activate");
  }

  std::optional<std::string> name;
  std::optional<ApplicationIcon> iconValue;
  std::optional<std::string> location;
  bool terminated = false;
  bool active = false;
  bool hidden = false;

 private:
  void record(const std::string& request) {
    // An application without a bundle identifier logs "-"; for example, hiding process 7 gives
    // "hide - 7".
    log_->push_back(request + " " + bundleIdentifier_.value_or("-") + " " + std::to_string(processIdentifier_));
  }

  std::optional<std::string> bundleIdentifier_;
  ProcessIdentifier processIdentifier_;
  ActivationPolicy policy_;
  std::shared_ptr<RequestLog> log_;
};

using FakeApp = std::shared_ptr<FakeRunningApplication>;

// A workspace whose events the test sends. Requests made to its applications are only recorded:
// the test decides what the desktop does in answer.
class FakeWorkspace final : public Workspace {
 public:
  FakeApp launch(std::optional<std::string> bundleIdentifier, ProcessIdentifier processIdentifier,
                 ActivationPolicy policy = ActivationPolicy::regular);

  // The application becomes frontmost and the activation event is delivered.
  void activate(const FakeApp& application);
  // The event alone, with whatever handle the test gives (possibly none).
  void sendActivation(RunningApplicationHandle application) { activated_.emit(application); }
  // The process ends: the application is marked terminated, leaves the list and the event is delivered.
  void terminate(const FakeApp& application);
  // Like sendActivation, this only emits the event: the application stays in the running list and
  // is not marked terminated.
  void sendTermination(RunningApplicationHandle application) { terminated_.emit(application); }

  Subscription onDidActivateApplication(std::function<void(RunningApplicationHandle)> handler) override {
    return activated_.subscribe(std::move(handler));
  }
  Subscription onDidTerminateApplication(std::function<void(RunningApplicationHandle)> handler) override {
    return terminated_.subscribe(std::move(handler));
  }
  // Set directly by the test or by activate and terminate; it may be null.
  RunningApplicationHandle frontmostApplication() const override { return frontmost; }
  std::vector<RunningApplicationHandle> runningApplications() const override;
  // Each path gets a distinct icon whose content is the path prefixed with "file-icon:", so tests
  // can tell which file was asked for.
  ApplicationIcon iconForFile(const std::string& path) const override { return {"file-icon:" + path}; }
  void openURL(const std::string& url) override { openedURLs.push_back(url); }
  std::optional<std::string> fileManagerBundleIdentifier() const override { return fileManager; }

  // Created together with the workspace and handed to each launched application, so one log holds
  // the requests made to all of them.
  std::shared_ptr<RequestLog> requests = std::make_shared<RequestLog>();
  RunningApplicationHandle frontmost;
  std::optional<std::string> fileManager;
  std::vector<std::string> openedURLs;

 private:
  // Holds only applications that were launched and not yet terminated; runningApplications copies
  // this list into handles.
  std::vector<FakeApp> running_;
  Signal<RunningApplicationHandle> activated_;
  Signal<RunningApplicationHandle> terminated_;
};

// The program's own application object.
class FakeProgram final : public ProgramApplication {
 public:
  explicit FakeProgram(std::optional<std::string> bundleIdentifier) : bundleIdentifier_(std::move(bundleIdentifier)) {}

  std::optional<std::string> bundleIdentifier() const override { return bundleIdentifier_; }
  bool isActive() const override { return active; }
  // Counts requests without setting active; the test sets active itself.
  void activateIgnoringOtherApps() override { ++activationRequests; }
  Subscription onWillTerminate(std::function<void()> handler) override { return willTerminate_.subscribe(handler); }
  Subscription onDidBecomeActive(std::function<void()> handler) override { return didBecomeActive_.subscribe(handler); }
  void terminate() override { ++terminateRequests; }
  // Each reply is kept in order, so a test can check both that a reply was sent and what it said.
  void replyToApplicationShouldTerminate(bool shouldTerminate) override { terminateReplies.push_back(shouldTerminate); }

  // Lets the test deliver the program's lifecycle events at exactly the point it chooses.
  void sendWillTerminate() { willTerminate_.emit(); }
  void sendDidBecomeActive() { didBecomeActive_.emit(); }

  bool active = false;
  int activationRequests = 0;
  int terminateRequests = 0;
  std::vector<bool> terminateReplies;

 private:
  std::optional<std::string> bundleIdentifier_;
  Signal<> willTerminate_;
  Signal<> didBecomeActive_;
};

}  // namespace nivora::testing
