/*
 * Collects the face command and the session commands, then hands every argument after the program
 * name to the dispatcher, which starts the desktop program only when there are none.
 */
#include <iostream>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/desktop_program.h"
#include "app/face_command.h"
#include "app/session_commands.h"

int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  std::vector<nivora::cli::Command> commands{nivora::cli::faceCommand()};
  for (auto& command : nivora::cli::sessionCommands()) commands.push_back(std::move(command));
  const auto startDesktop = [argc, argv](nivora::cli::Streams streams) {
    return nivora::runDesktopProgram(argc, argv, streams);
  };
  return nivora::cli::run(arguments, commands, startDesktop, {std::cout, std::cerr});
}
