/*
 * Dispatches the program's arguments. No arguments start the desktop program through the given
 * callback, and --help, -h and --version print and succeed. A matching command name runs that
 * command with the rest of the arguments, and anything else is reported as an unknown option or
 * command with the usage-error code.
 */
#include "app/command_line.h"

#include <ostream>

#include "app/version.h"

namespace nivora::cli {

std::string usage(const std::vector<Command>& commands) {
  std::string text =
      "Usage: nivora-darodo [--help | --version]\n"
      "       nivora-darodo COMMAND [ARGUMENTS...]\n"
      "\n"
      "Without a command, starts the desktop program: protected applications are covered by a\n"
      "face check until the enrolled user looks at the camera and blinks.\n";
  // With an empty command list the usage text has no Commands section at all.
  if (!commands.empty()) {
    text += "\nCommands:\n";
    for (const auto& command : commands) text += "  " + command.synopsis + "\n";
  }
  text +=
      "\nOptions:\n"
      "  --help     show this text and exit\n"
      "  --version  show the version and exit\n";
  return text;
}

int run(std::span<const std::string> arguments, const std::vector<Command>& commands,
        const std::function<int(Streams)>& startDesktop, Streams streams) {
  if (arguments.empty()) return startDesktop(streams);

  const std::string& first = arguments.front();
  if (first == "--help" || first == "-h") {
    streams.out << usage(commands);
    return success;
  }
  if (first == "--version") {
    streams.out << "nivora-darodo " << programVersion << "\n";
    return success;
  }
  // Commands match by exact name in list order, so the first of two with the same name wins.
  for (const auto& command : commands) {
    if (command.name == first) return command.run(arguments.subspan(1), streams);
  }
  if (first.starts_with("-")) {
    streams.err << "nivora-darodo: unknown option '" << first << "'\n";
  } else {
    streams.err << "nivora-darodo: unknown command '" << first << "'\n";
  }
  streams.err << "Try 'nivora-darodo --help'.\n";
  return usageError;
}

}  // namespace nivora::cli
