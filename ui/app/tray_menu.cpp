/*
 * Builds the tray icon and its context menu from a MenuBarMenu model and keeps them in step with
 * it. The actions call back into the model, and the quit action also carries the platform quit
 * shortcut. Model changes are coalesced and applied later through the main queue. refresh() then
 * copies the model's texts, enabled state, tooltip and icon opacity, rebuilding the icon only when
 * the opacity changes.
 */
#include "ui/app/tray_menu.h"

#include <QAction>
#include <QCursor>
#include <QKeySequence>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>
#include <QSystemTrayIcon>

namespace nivora::ui {

TrayMenu::TrayMenu(std::shared_ptr<MenuBarMenu> menu, std::shared_ptr<MainQueue> mainQueue)
    : model_(std::move(menu)), mainQueue_(std::move(mainQueue)), menu_(std::make_unique<QMenu>()) {
  menu_->setObjectName(QStringLiteral("trayMenu"));
  // The status and count entries are disabled actions that only show text; all changing texts are
  // filled in by refresh().
  status_ = menu_->addAction(QString());
  status_->setObjectName(QStringLiteral("trayStatus"));
  status_->setEnabled(false);
  auto* open = menu_->addAction(QString::fromUtf8(MenuBarMenuState::openTitle));
  open->setObjectName(QStringLiteral("trayOpen"));
  connect(open, &QAction::triggered, this, [this] { model_->openNivora(); });
  auto* apps = menu_->addAction(QString::fromUtf8(MenuBarMenuState::protectedAppsTitle));
  apps->setObjectName(QStringLiteral("trayProtectedApps"));
  connect(apps, &QAction::triggered, this, [this] { model_->openProtectedApps(); });
  menu_->addSeparator();
  pause_ = menu_->addAction(QString());
  pause_->setObjectName(QStringLiteral("trayPause"));
  connect(pause_, &QAction::triggered, this, [this] { model_->togglePause(); });
  count_ = menu_->addAction(QString());
  count_->setObjectName(QStringLiteral("trayCount"));
  count_->setEnabled(false);
  menu_->addSeparator();
  auto* quit = menu_->addAction(QString::fromUtf8(MenuBarMenuState::quitTitle));
  quit->setObjectName(QStringLiteral("trayQuit"));
  // QKeySequence::Quit is the platform's standard quit shortcut.
  quit->setShortcut(QKeySequence::Quit);
  connect(quit, &QAction::triggered, this, [this] { model_->quit(); });

  // menu_ is declared before tray_, so the icon is destroyed before the menu it shows, which menu_
  // owns.
  tray_ = std::make_unique<QSystemTrayIcon>();
  tray_->setContextMenu(menu_.get());
  // A plain click opens the menu too on trays that only report activation.
  connect(tray_.get(), &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
    // The visibility check keeps a second click from reopening a menu that is already up.
    if (reason == QSystemTrayIcon::Trigger && !menu_->isVisible()) menu_->popup(QCursor::pos());
  });

  // The model announces a change before it is stored: read the settings once it has landed.
  QPointer<TrayMenu> self(this);
  // refreshPending_ coalesces changes: three changes before the posted task runs give one refresh.
  // The QPointer drops callbacks that arrive after the menu is gone.
  subscription_ = model_->subscribe([self] {
    if (!self || self->refreshPending_) return;
    self->refreshPending_ = true;
    self->mainQueue_->post([self] {
      if (!self) return;
      self->refreshPending_ = false;
      self->refresh();
    });
  });
  // An opacity of -1 differs from any opacity in 0 to 1, so the first refresh() always builds an
  // icon.
  shown_.iconOpacity = -1;
  refresh();
}

TrayMenu::~TrayMenu() = default;

bool TrayMenu::isTrayAvailable() { return QSystemTrayIcon::isSystemTrayAvailable(); }

// Draws the SVG over the whole pixmap at each size; an opacity of 0.5 halves every pixel's alpha.
QIcon TrayMenu::logo(double opacity) {
  QSvgRenderer renderer(QStringLiteral(":/Nivora/app/assets/menu_bar_logo.svg"));
  QIcon icon;
  for (const int size : {16, 22, 24, 32, 48, 64}) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setOpacity(opacity);
    renderer.render(&painter);
    // Ends painting before the pixmap is copied into the icon.
    painter.end();
    icon.addPixmap(pixmap);
  }
  return icon;
}

void TrayMenu::show() { tray_->show(); }

void TrayMenu::refresh() {
  const auto state = model_->state();
  status_->setText(QString::fromStdString(state.statusTitle));
  pause_->setText(QString::fromStdString(state.pauseTitle));
  pause_->setEnabled(state.pauseEnabled);
  count_->setText(QString::fromStdString(state.protectedCountText));
  // Building six pixmaps is costly, so the icon is rebuilt only when the opacity changed.
  if (state.iconOpacity != shown_.iconOpacity) tray_->setIcon(logo(state.iconOpacity));
  tray_->setToolTip(QString::fromStdString(state.iconAccessibilityLabel));
  // Kept for the next comparison.
  shown_ = state;
}

}  // namespace nivora::ui
