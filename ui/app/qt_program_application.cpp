/*
 * Routes every quit request through a delegate before the program ends. The filter turns the
 * platform's QEvent::Quit into terminate(), which asks shouldTerminate_. The answer "now" ends at
 * once, "later" waits for replyToApplicationShouldTerminate, and "cancel" drops the request.
 * finishTermination sets terminating_, notifies willTerminate listeners and then leaves the event
 * loop.
 */
#include "ui/app/qt_program_application.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>

namespace nivora::ui {

QtProgramApplication::QtProgramApplication(std::string bundleIdentifier) : bundleIdentifier_(std::move(bundleIdentifier)) {
  // Only the transition to active is reported; other states are ignored.
  connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
    if (state == Qt::ApplicationActive) didBecomeActive_.emit();
  });
  // The program lives in the tray: closing its last window never ends it.
  QGuiApplication::setQuitOnLastWindowClosed(false);
  // Installed on the application object itself, where QEvent::Quit is delivered.
  qGuiApp->installEventFilter(this);
}

QtProgramApplication::~QtProgramApplication() {
  // qGuiApp is null once the application object is destroyed.
  if (qGuiApp) qGuiApp->removeEventFilter(this);
}

bool QtProgramApplication::isActive() const { return QGuiApplication::applicationState() == Qt::ApplicationActive; }

void QtProgramApplication::activateIgnoringOtherApps() {
  if (activate_) activate_();
}

bool QtProgramApplication::eventFilter(QObject* watched, QEvent* event) {
  // A quit request of the platform (or QCoreApplication::quit) asks the delegate like the menu does.
  if (watched == qGuiApp && event->type() == QEvent::Quit && !terminating_) {
    event->ignore();
    terminate();
    return true;
  }
  return QObject::eventFilter(watched, event);
}

void QtProgramApplication::terminate() {
  // Repeated requests while one awaits its answer or the program is ending are dropped, so the
  // delegate is asked only once.
  if (terminating_ || terminationPending_) return;
  // Without a delegate, the program ends at once.
  const auto reply = shouldTerminate_ ? shouldTerminate_() : NivoraAppDelegate::TerminateReply::now;
  switch (reply) {
    case NivoraAppDelegate::TerminateReply::now:
      finishTermination();
      break;
    case NivoraAppDelegate::TerminateReply::later:
      terminationPending_ = true;
      break;
    case NivoraAppDelegate::TerminateReply::cancel:
      break;
  }
}

void QtProgramApplication::replyToApplicationShouldTerminate(bool shouldTerminate) {
  // A reply with no request pending is ignored; a "no" only clears the pending flag, so the next
  // quit asks again.
  if (!terminationPending_) return;
  terminationPending_ = false;
  if (shouldTerminate) finishTermination();
}

// Skips the delegate, even when a request is pending.
void QtProgramApplication::terminateNow() { finishTermination(); }

void QtProgramApplication::finishTermination() {
  if (terminating_) return;
  terminating_ = true;
  willTerminate_.emit();
  QCoreApplication::exit(0);
}

}  // namespace nivora::ui
