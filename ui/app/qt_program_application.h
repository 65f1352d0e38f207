#pragma once

#include <QObject>
#include <functional>

#include "app/app_delegate.h"
#include "platform/workspace.h"
#include "support/signal.h"

namespace nivora::ui {

// The program's own application object over the Qt application. Every request to quit — the tray
// menu, Ctrl+Q, a quit request of the platform (QEvent::Quit) — goes through the delegate; the
// program ends only when the delegate agrees, and then tells its listeners first. GUI thread.
class QtProgramApplication final : public QObject, public ProgramApplication {
  Q_OBJECT

 public:
  using ShouldTerminate = std::function<NivoraAppDelegate::TerminateReply()>;

  explicit QtProgramApplication(std::string bundleIdentifier);
  ~QtProgramApplication() override;

  std::optional<std::string> bundleIdentifier() const override { return bundleIdentifier_; }
  bool isActive() const override;
  void activateIgnoringOtherApps() override;
  Subscription onWillTerminate(std::function<void()> handler) override { return willTerminate_.subscribe(std::move(handler)); }
  Subscription onDidBecomeActive(std::function<void()> handler) override {
    return didBecomeActive_.subscribe(std::move(handler));
  }
  void terminate() override;
  void replyToApplicationShouldTerminate(bool shouldTerminate) override;

  void setShouldTerminate(ShouldTerminate shouldTerminate) { shouldTerminate_ = std::move(shouldTerminate); }
  // What activating the program does: fronting its main window, if it has one.
  void setActivate(std::function<void()> activate) { activate_ = std::move(activate); }
  // Ends the program without asking: the system is ending it (a termination signal).
  void terminateNow();

  bool isTerminationPending() const { return terminationPending_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void finishTermination();

  std::string bundleIdentifier_;
  ShouldTerminate shouldTerminate_;
  std::function<void()> activate_;
  bool terminationPending_ = false;
  bool terminating_ = false;
  Signal<> willTerminate_;
  Signal<> didBecomeActive_;
};

}  // namespace nivora::ui
