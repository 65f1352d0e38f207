#pragma once

#include <vector>

#include "app/command_line.h"

namespace nivora::cli {

// enroll, verify and profile: the enrolment and verification sessions and the face profile, from
// a terminal.
std::vector<Command> sessionCommands();

}  // namespace nivora::cli
