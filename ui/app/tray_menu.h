#pragma once

#include <QIcon>
#include <QObject>
#include <QPointer>
#include <memory>

#include "app/menu_bar_menu.h"
#include "support/main_queue.h"
#include "support/subscription.h"

class QAction;
class QMenu;
class QSystemTrayIcon;

namespace nivora::ui {

// The program's tray icon and its menu: status, the way back into the main window, pause or
// resume, the count of protected applications, and quit. The icon dims while protection is
// paused. GUI thread.
class TrayMenu final : public QObject {
  Q_OBJECT

 public:
  TrayMenu(std::shared_ptr<MenuBarMenu> menu, std::shared_ptr<MainQueue> mainQueue);
  ~TrayMenu() override;

  // Whether the desktop shows tray icons at all.
  static bool isTrayAvailable();
  // The "MenuBarLogo" image at an opacity, in the sizes trays ask for.
  static QIcon logo(double opacity);

  void show();
  QMenu* menu() const { return menu_.get(); }
  QSystemTrayIcon* trayIcon() const { return tray_.get(); }
  // Brings the menu up to date with the settings (done after every change).
  void refresh();

 private:
  std::shared_ptr<MenuBarMenu> model_;
  std::shared_ptr<MainQueue> mainQueue_;
  std::unique_ptr<QMenu> menu_;
  std::unique_ptr<QSystemTrayIcon> tray_;
  QAction* status_ = nullptr;
  QAction* pause_ = nullptr;
  QAction* count_ = nullptr;
  MenuBarMenuState shown_;
  bool refreshPending_ = false;
  Subscription subscription_;
};

}  // namespace nivora::ui
