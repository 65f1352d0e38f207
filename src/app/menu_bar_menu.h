#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "support/subscription.h"

namespace nivora {

class AppModel;
class ProgramApplication;

// What the tray menu shows, as a function of the protection settings: the status line, the
// pause/resume item and whether it can be used, the count of protected applications, and how the
// tray icon looks.
struct MenuBarMenuState {
  static constexpr const char* openTitle = "Open Nivora";
  static constexpr const char* protectedAppsTitle = "Protected Apps…";
  static constexpr const char* quitTitle = "Quit Nivora";

  std::string statusTitle;
  std::string pauseTitle;
  // Pausing or resuming means nothing while no application is protected.
  bool pauseEnabled = false;
  std::string protectedCountText;
  double iconOpacity = 1.0;
  std::string iconAccessibilityLabel;

  static MenuBarMenuState of(bool isEnabled, std::size_t protectedCount);
  bool operator==(const MenuBarMenuState&) const = default;
};

// The tray menu's items and their actions over the application model. Main thread.
class MenuBarMenu {
 public:
  // `openScene` opens the main window when there is none.
  MenuBarMenu(std::shared_ptr<AppModel> model, std::shared_ptr<ProgramApplication> program,
              std::function<void()> openScene);

  MenuBarMenuState state() const;
  // Heard whenever the state may have changed.
  Subscription subscribe(std::function<void()> onChange) const;

  void openNivora();
  void openProtectedApps();
  // Pauses (after the password) or resumes protection.
  void togglePause();
  // Asks the program to quit, which the delegate guards with the password.
  void quit();

 private:
  std::shared_ptr<AppModel> model_;
  std::shared_ptr<ProgramApplication> program_;
  std::function<void()> openScene_;
};

}  // namespace nivora
