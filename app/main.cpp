#include <iostream>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/face_command.h"

int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  const std::vector<nivora::cli::Command> commands{nivora::cli::faceCommand()};
  const auto startDesktop = [](nivora::cli::Streams streams) {
    streams.err << "nivora-darodo: the desktop program is not part of this build yet; "
                   "see 'nivora-darodo --help' for what it can do.\n";
    return static_cast<int>(nivora::cli::failure);
  };
  return nivora::cli::run(arguments, commands, startDesktop, {std::cout, std::cerr});
}
