#pragma once

#include <optional>
#include <string>
#include <system_error>
#include <vector>

namespace nivora {

// How the program starts other programs. The arguments go to the program as they are: no shell
// ever sees them. arguments[0] is looked up in PATH.

// Starts a program detached from this one: it outlives the program, leaves no zombie behind and
// reads nothing from the program's standard input. Fails with the exec error when the program
// cannot be started.
std::error_code launchDetached(const std::vector<std::string>& arguments);

// Runs a program to its end and returns what it wrote to its standard output, or nothing when it
// cannot be started or does not exit with 0.
std::optional<std::string> outputOf(const std::vector<std::string>& arguments);

// Whether a program of this name is found in PATH.
bool isProgramInPath(const std::string& name);

}  // namespace nivora
