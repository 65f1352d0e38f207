/*
 * Checks the autostart entry that launches the program at login, and the detached process
 * launcher. It covers the status derived from the entry file, an Exec line that starts exactly the
 * executable whatever characters its path holds, and enabling and disabling through
 * LaunchAtLoginController. It also covers replacing an entry the user switched off, and
 * launchDetached passing arguments without a shell and reporting errors. The executable path is
 * never created, since only the entry file is examined.
 */
#include "platform/linux/xdg_autostart.h"

#include <fcntl.h>
#include <glib.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "app/launch_at_login_controller.h"
#include "platform/linux/process_launch.h"
#include "tests/doubles/temporary_directory.h"

namespace nivora::testing {
namespace {

namespace fs = std::filesystem;

class XdgAutostartTest : public ::testing::Test {
 protected:
  TemporaryDirectory home;
  fs::path entry = home.path() / "config" / "autostart" / "viv.ududuverozed.prototype.desktop";
  fs::path executable = home.path() / "bin" / "nivora-darodo";
};

TEST_F(XdgAutostartTest, StatusFollowsTheEntryFile) {
  struct Case {
    std::string name;
    std::optional<std::string> contents;
    bool executableKnown;
    LoginItemStatus status;
  };
  // Hidden=true or X-GNOME-Autostart-enabled=false count as not registered. An unknown executable
  // gives notFound even when an entry exists.
  const Case cases[] = {
      {"no entry", std::nullopt, true, LoginItemStatus::notRegistered},
      {"an entry", "[Desktop Entry]\nType=Application\nExec=x\n", true, LoginItemStatus::enabled},
      {"a hidden entry", "[Desktop Entry]\nType=Application\nHidden=true\n", true, LoginItemStatus::notRegistered},
      {"switched off in GNOME", "[Desktop Entry]\nX-GNOME-Autostart-enabled=false\n", true,
       LoginItemStatus::notRegistered},
      {"unknown executable", "[Desktop Entry]\nExec=x\n", false, LoginItemStatus::notFound},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    // Each case starts with no autostart folder.
    fs::remove_all(entry.parent_path());
    if (testCase.contents) {
      fs::create_directories(entry.parent_path());
      std::ofstream(entry) << *testCase.contents;
    }
    XdgAutostart autostart(entry, testCase.executableKnown ? std::optional(executable) : std::nullopt);
    EXPECT_EQ(autostart.status(), static_cast<int>(testCase.status));
  }
}

TEST_F(XdgAutostartTest, ExecLineStartsExactlyTheExecutableWhateverItsPath) {
  // The path holds spaces, double quotes, $, backticks, % and a backslash, each of which must be
  // escaped in Exec.
  const fs::path awkward = home.path() / "my apps" / "a \"quoted\" $HOME `cmd` 100% back\\slash" / "nivora-darodo";
  XdgAutostart autostart(entry, awkward);
  ASSERT_TRUE(autostart.registerItem());

  GKeyFile* file = g_key_file_new();
  // Loading through GLib undoes the key-file escapes, such as a doubled backslash.
  ASSERT_TRUE(g_key_file_load_from_file(file, entry.c_str(), G_KEY_FILE_NONE, nullptr));
  gchar* exec = g_key_file_get_string(file, "Desktop Entry", "Exec", nullptr);
  ASSERT_TRUE(exec);
  std::string line(exec);
  g_free(exec);
  g_key_file_free(file);
  // Field codes expand first: %% is a literal %.
  for (std::size_t at = line.find("%%"); at != std::string::npos; at = line.find("%%", at + 1)) line.erase(at, 1);
  gchar** argv = nullptr;
  gint argc = 0;
  // Shell-style parsing undoes the quoting; exactly one argument equal to the path means nothing
  // was split or expanded.
  ASSERT_TRUE(g_shell_parse_argv(line.c_str(), &argc, &argv, nullptr));
  ASSERT_EQ(argc, 1);
  EXPECT_EQ(std::string(argv[0]), awkward.string());
  g_strfreev(argv);
}

TEST_F(XdgAutostartTest, EnablingAndDisablingThroughTheController) {
  auto autostart = std::make_shared<XdgAutostart>(entry, executable);
  LaunchAtLoginController controller(autostart);
  EXPECT_FALSE(controller.isEnabled().get());

  controller.setEnabled(true);
  EXPECT_TRUE(controller.isEnabled().get());
  EXPECT_EQ(controller.errorMessage().get(), std::nullopt);
  struct stat status {};
  ASSERT_EQ(::stat(entry.c_str(), &status), 0);
  // The entry is 0644, readable by others, unlike the store's private files.
  EXPECT_EQ(status.st_mode & 0777, 0644u);

  controller.setEnabled(false);
  EXPECT_FALSE(controller.isEnabled().get());
  // Disabling deletes the entry file instead of marking it hidden.
  EXPECT_FALSE(fs::exists(entry));
}

TEST_F(XdgAutostartTest, EnablingReplacesAnEntryTheUserSwitchedOff) {
  fs::create_directories(entry.parent_path());
  // A Hidden=true entry reads as not enabled, so enabling has to overwrite it.
  std::ofstream(entry) << "[Desktop Entry]\nType=Application\nHidden=true\n";
  auto autostart = std::make_shared<XdgAutostart>(entry, executable);
  LaunchAtLoginController controller(autostart);
  controller.setEnabled(true);
  EXPECT_TRUE(controller.isEnabled().get());
}

TEST(LaunchDetached, ArgumentsReachTheProgramLiterallyAndNoShellSeesThem) {
  TemporaryDirectory folder;
  const fs::path fifo = folder.path() / "answer";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // The read end is opened non-blocking first, so it does not wait for a writer and the child's
  // open for writing finds a reader.
  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  const std::string argument = "a b; touch pwned $(id) `id` \"q\" 'r'";
  // In the sh -c script, $0 is "sh", $1 the argument and $2 the FIFO path; printf %s writes $1
  // verbatim. launchDetached returns an empty error on success.
  ASSERT_FALSE(launchDetached({"sh", "-c", "printf %s \"$1\" > \"$2\"", "sh", argument, fifo.string()}));

  std::string received;
  pollfd waiting{reader, POLLIN, 0};
  // Waits up to 20 seconds per round; a read of zero bytes, after the writer closes, ends the
  // loop.
  while (::poll(&waiting, 1, 20000) > 0) {
    char buffer[256];
    const auto count = ::read(reader, buffer, sizeof buffer);
    if (count <= 0) break;
    received.append(buffer, static_cast<std::size_t>(count));
  }
  ::close(reader);
  EXPECT_EQ(received, argument);
  // The "; touch pwned" text never ran as a command.
  EXPECT_FALSE(fs::exists(folder.path() / "pwned"));
}

TEST(LaunchDetached, AMissingProgramIsReported) {
  // A missing program gives no_such_file_or_directory, and an empty argument list gives
  // invalid_argument.
  EXPECT_EQ(launchDetached({"nivora-no-such-program"}), std::errc::no_such_file_or_directory);
  EXPECT_EQ(launchDetached({}), std::errc::invalid_argument);
  EXPECT_TRUE(isProgramInPath("sh"));
  EXPECT_FALSE(isProgramInPath("nivora-no-such-program"));
}

}  // namespace
}  // namespace nivora::testing
