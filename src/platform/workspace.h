#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/subscription.h"

namespace nivora {

using ProcessIdentifier = std::int32_t;

// How an application takes part in the desktop: regular applications have windows the user
// switches between; accessory ones (panels, docks, tray windows, notifications) never gate.
enum class ActivationPolicy { regular = 0, accessory = 1, prohibited = 2 };

// An icon: a name from the desktop's icon theme, or an absolute path to an image file.
struct ApplicationIcon {
  std::string name;
  bool operator==(const ApplicationIcon&) const = default;
};

enum class ActivationOptions { allWindows = 1 };

// The desktop's handle of another running application. Requests (hide, unhide, activate) only ask;
// the outcome arrives later as a workspace event.
class RunningApplication {
 public:
  virtual ~RunningApplication() = default;

  virtual std::optional<std::string> bundleIdentifier() const = 0;
  virtual ProcessIdentifier processIdentifier() const = 0;
  virtual ActivationPolicy activationPolicy() const = 0;
  virtual std::optional<std::string> localizedName() const = 0;
  virtual std::optional<ApplicationIcon> icon() const = 0;
  // Where the application is installed (its desktop entry's path here).
  virtual std::optional<std::string> bundleLocation() const = 0;

  virtual bool isTerminated() const = 0;
  virtual bool isActive() const = 0;
  virtual bool isHidden() const = 0;

  virtual void hide() = 0;
  virtual void unhide() = 0;
  virtual void activate(ActivationOptions options) = 0;
};

using RunningApplicationHandle = std::shared_ptr<RunningApplication>;

// The desktop's applications. Events are delivered on the main thread; a handler may receive no
// application (an event whose application could not be identified).
class Workspace {
 public:
  virtual ~Workspace() = default;

  // One event after each change of the frontmost application.
  virtual Subscription onDidActivateApplication(std::function<void(RunningApplicationHandle)> handler) = 0;
  // One event after another application's process ended.
  virtual Subscription onDidTerminateApplication(std::function<void(RunningApplicationHandle)> handler) = 0;

  virtual RunningApplicationHandle frontmostApplication() const = 0;
  virtual std::vector<RunningApplicationHandle> runningApplications() const = 0;
  // The icon for a file-system path, possibly empty; never absent (a generic icon at worst).
  virtual ApplicationIcon iconForFile(const std::string& path) const = 0;
  // Opens a link with the desktop's handler; the outcome is not awaited.
  virtual void openURL(const std::string& url) = 0;
  // The bundle identifier of the desktop's file manager, where leaving a gate goes when there is
  // no previous application to return to.
  virtual std::optional<std::string> fileManagerBundleIdentifier() const = 0;
};

// The program's own application object.
class ProgramApplication {
 public:
  virtual ~ProgramApplication() = default;

  // The program's own bundle identifier; may be absent.
  virtual std::optional<std::string> bundleIdentifier() const = 0;
  virtual bool isActive() const = 0;
  virtual void activateIgnoringOtherApps() = 0;
  // Delivered once before the program quits.
  virtual Subscription onWillTerminate(std::function<void()> handler) = 0;
  // One event each time the program becomes the active application.
  virtual Subscription onDidBecomeActive(std::function<void()> handler) = 0;
  // Begins quitting; the delegate may defer the answer through replyToApplicationShouldTerminate.
  virtual void terminate() = 0;
  virtual void replyToApplicationShouldTerminate(bool shouldTerminate) = 0;
};

}  // namespace nivora
