#pragma once

#include "app/command_line.h"

namespace nivora {

// The desktop program: the tray icon and its menu, the main window, and protection running from
// the first moment. Returns the exit code.
int runDesktopProgram(int argc, char** argv, cli::Streams streams);

}  // namespace nivora
