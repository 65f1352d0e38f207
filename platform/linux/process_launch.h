#pragma once

#include <string>
#include <system_error>
#include <vector>

namespace nivora {

// Starts a program detached from this one (it outlives the program and leaves no zombie behind).
// The arguments go to the program as they are: no shell ever sees them. arguments[0] is looked
// up in PATH.
std::error_code launchDetached(const std::vector<std::string>& arguments);

// Whether a program of this name is found in PATH.
bool isProgramInPath(const std::string& name);

}  // namespace nivora
