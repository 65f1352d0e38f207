/*
 * Runs the command-line entry point with one stub command and a stub desktop starter, capturing
 * both output streams. The tests check exit codes, help, version and error text, and when the
 * desktop program starts.
 */
#include "app/command_line.h"

#include <gtest/gtest.h>

#include <sstream>

#include "app/version.h"

namespace nivora::cli {
namespace {

struct Outcome {
  int code;
  std::string out;
  std::string err;
  std::vector<std::string> ranWith;
  bool startedDesktop = false;
};

// The stub face command records the arguments after its name, and the desktop starter only records
// that it ran; both return 0.
Outcome runWith(std::vector<std::string> arguments) {
  Outcome outcome{};
  std::ostringstream out, err;
  const std::vector<Command> commands{
      {"face", "face analyze IMAGE...", [&](std::span<const std::string> rest, Streams) {
         outcome.ranWith.assign(rest.begin(), rest.end());
         return 0;
       }}};
  outcome.code = run(arguments, commands, [&](Streams) {
    outcome.startedDesktop = true;
    return 0;
  }, {out, err});
  outcome.out = out.str();
  outcome.err = err.str();
  return outcome;
}

TEST(CommandLine, ExitCodesAndOutput) {
  struct Case {
    std::vector<std::string> arguments;
    int code;
    std::string inOut;
    std::string inErr;
  };
  const Case cases[] = {
      {{"--help"}, success, "Usage: nivora-darodo", ""},
      {{"-h"}, success, "face analyze IMAGE...", ""},
      {{"--version"}, success, std::string("nivora-darodo ") + programVersion + "\n", ""},
      {{"--frobnicate"}, usageError, "", "unknown option '--frobnicate'"},
      {{"unlock-everything"}, usageError, "", "unknown command 'unlock-everything'"},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.arguments.front());
    const auto outcome = runWith(testCase.arguments);
    EXPECT_EQ(outcome.code, testCase.code);
    // Searching for an empty string always succeeds, so a case with an empty inOut or inErr makes
    // no demand on that stream.
    EXPECT_NE(outcome.out.find(testCase.inOut), std::string::npos) << outcome.out;
    EXPECT_NE(outcome.err.find(testCase.inErr), std::string::npos) << outcome.err;
    // Every usage error must also point the user to --help.
    if (testCase.code == usageError) {
      EXPECT_NE(outcome.err.find("--help"), std::string::npos);
    }
    EXPECT_FALSE(outcome.startedDesktop);
  }
}

TEST(CommandLine, NoArgumentsStartsTheDesktopProgramAndCommandsGetTheirArguments) {
  EXPECT_TRUE(runWith({}).startedDesktop);
  const auto outcome = runWith({"face", "analyze", "a.jpg"});
  // The command name is removed before the command sees its arguments.
  EXPECT_EQ(outcome.ranWith, (std::vector<std::string>{"analyze", "a.jpg"}));
}

}  // namespace
}  // namespace nivora::cli
