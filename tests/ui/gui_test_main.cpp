// The main of the GUI tests that need one plain screen.
#include "tests/ui/gui_test_main.h"

int main(int argc, char** argv) { return nivora::testing::runGuiTests(argc, argv, {}); }
