#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "support/main_queue.h"
#include "ui/support/reduce_motion_setting.h"

class QQmlEngine;

namespace nivora::ui {

// Starts a program with its arguments, detached, without a shell. Returns whether it started.
using ProgramLauncher = std::function<bool(const QString& program, const QStringList& arguments)>;

// What the QML types of one engine use from the program: the main queue for their delays, the
// Reduce Motion setting, and the launcher of settings programs.
struct QmlServices {
  std::shared_ptr<MainQueue> mainQueue;
  std::shared_ptr<ReduceMotionSetting> reduceMotion;
  ProgramLauncher launchProgram;

  // The real ones: the GUI thread's main queue, the desktop's setting, QProcess.
  static QmlServices system();
};

// Gives an engine its services; call before the engine creates any of the program's QML types.
// Services left empty are the system's.
void installQmlServices(QQmlEngine& engine, QmlServices services);
// The engine's services (the system's when none were installed).
const QmlServices& qmlServices(QQmlEngine* engine);

// The GUI thread's main queue shared by the program's windows. Created on first use, on the GUI thread.
std::shared_ptr<MainQueue> guiMainQueue();

}  // namespace nivora::ui
