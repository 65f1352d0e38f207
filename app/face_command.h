#pragma once

#include "app/command_line.h"

namespace nivora::cli {

// `nivora-darodo face analyze|compare IMAGE...`: what the face engine sees in image files.
Command faceCommand();

}  // namespace nivora::cli
