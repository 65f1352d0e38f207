#pragma once

#include <functional>
#include <iosfwd>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace nivora::cli {

// Exit codes of the program.
enum ExitCode : int { success = 0, failure = 1, usageError = 2 };

struct Streams {
  std::ostream& out;
  std::ostream& err;
};

// One subcommand: its name, a line for the usage text, and what runs it with the arguments that
// follow the name.
struct Command {
  std::string name;
  std::string synopsis;
  std::function<int(std::span<const std::string> arguments, Streams streams)> run;
};

// Runs the program's command line. `startDesktop` runs when no subcommand is given.
int run(std::span<const std::string> arguments, const std::vector<Command>& commands,
        const std::function<int(Streams)>& startDesktop, Streams streams);

std::string usage(const std::vector<Command>& commands);

}  // namespace nivora::cli
