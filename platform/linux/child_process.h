#pragma once

#include <optional>
#include <string>
#include <vector>

namespace nivora {

// Starts a program with these arguments (the first is the program, found on PATH), never through
// a shell, and does not wait for it; it is reaped when it ends. False when it cannot be started.
bool spawnDetached(const std::vector<std::string>& arguments);

// Runs a program (never through a shell) and returns what it wrote to its standard output, or
// nothing when it cannot be started or does not exit with 0.
std::optional<std::string> outputOf(const std::vector<std::string>& arguments);

}  // namespace nivora
