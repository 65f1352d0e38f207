/*
 * Derives the tray menu's labels, icon look and pause guard from the protection settings, and
 * routes the menu items to the model, the window presenter and the program. state builds
 * everything through MenuBarMenuState::of, so the labels and the guard that togglePause checks
 * come from one place.
 */
#include "app/menu_bar_menu.h"

#include "app/app_model.h"

namespace nivora {

MenuBarMenuState MenuBarMenuState::of(bool isEnabled, std::size_t protectedCount) {
  MenuBarMenuState state;
  // With no protected apps the status reads the same either way, e.g. of(false, 0) gives "No
  // protected apps", "Resume Protection" and pauseEnabled false.
  if (protectedCount == 0) {
    state.statusTitle = "No protected apps";
  } else {
    state.statusTitle = isEnabled ? "Protection active" : "Protection paused";
  }
  state.pauseTitle = isEnabled ? "Pause Protection" : "Resume Protection";
  state.pauseEnabled = protectedCount > 0;
  // e.g. 1 gives "1 protected app"; 0 and 3 give "0 protected apps" and "3 protected apps".
  state.protectedCountText =
      std::to_string(protectedCount) + " protected " + (protectedCount == 1 ? "app" : "apps");
  state.iconOpacity = isEnabled ? 1.0 : 0.55;
  state.iconAccessibilityLabel = isEnabled ? "Nivora protection active" : "Nivora protection paused";
  return state;
}

MenuBarMenu::MenuBarMenu(std::shared_ptr<AppModel> model, std::shared_ptr<ProgramApplication> program,
                         std::function<void()> openScene)
    : model_(std::move(model)), program_(std::move(program)), openScene_(std::move(openScene)) {}

MenuBarMenuState MenuBarMenu::state() const {
  const auto& settings = *model_->protectionSettings();
  return MenuBarMenuState::of(settings.isEnabled(), settings.protectedBundleIdentifiers().size());
}

Subscription MenuBarMenu::subscribe(std::function<void()> onChange) const { return model_->subscribe(std::move(onChange)); }

void MenuBarMenu::openNivora() { model_->mainWindowPresenter()->show(openScene_); }

void MenuBarMenu::openProtectedApps() {
  // Set before showing, so it is already true when the window opens or comes to the front.
  model_->isProtectionSettingsPresented().set(true);
  openNivora();
}

void MenuBarMenu::togglePause() {
  // Uses the same guard the menu displays, so toggling does nothing while no app is protected.
  if (!state().pauseEnabled) return;
  model_->setProtectionEnabled(!model_->protectionSettings()->isEnabled());
}

void MenuBarMenu::quit() { program_->terminate(); }

}  // namespace nivora
