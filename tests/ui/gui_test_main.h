#pragma once

#include "tests/harness/x_session.h"

namespace nivora::testing {

// Runs the GUI tests of a test program: a private X server with a window manager laid out as
// `session` says, then the Qt application on it (xcb), with every Qt warning recorded so that
// tests can fail on them. Listing the tests needs no X server.
int runGuiTests(int argc, char** argv, XSession::Options session);

}  // namespace nivora::testing
