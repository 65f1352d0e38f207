/*
 * Starts and drives the helper processes an X11 integration test needs. ChildProcess spawns a
 * program with pipes on its standard input and output, reads that output line by line, and ends
 * the process with SIGTERM then SIGKILL before reaping it. X11Session uses ChildProcess to start
 * Xvfb and read the display number the server prints. It then splits the screen into RandR
 * monitors through xrandr runs and starts openbox, probing over its own xcb connection until the
 * window manager announces itself and manages a probe window. waitFor keeps a run loop ticking
 * every 5 ms so that conditions changing outside the loop's own tasks are still rechecked.
 */
#include "tests/integration/x11_session.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <thread>

// The parent's environment, which environmentWith copies into each child.
extern char** environ;

namespace nivora::testing {

namespace {

using Clock = std::chrono::steady_clock;

// Builds a child's environment: every inherited variable whose name no entry of `extra` sets,
// followed by all of `extra` in their given order. Names are compared up to the first '=', so
// {"DISPLAY=:5"} replaces an inherited "DISPLAY=:0" instead of adding a second DISPLAY. An entry
// without '=' counts its whole text as the name.
std::vector<std::string> environmentWith(const std::vector<std::string>& extra) {
  std::vector<std::string> result;
  for (char** item = environ; *item; ++item) {
    const std::string entry = *item;
    const std::string name = entry.substr(0, entry.find('='));
    bool replaced = false;
    for (const auto& added : extra) replaced = replaced || added.substr(0, added.find('=')) == name;
    if (!replaced) result.push_back(entry);
  }
  result.insert(result.end(), extra.begin(), extra.end());
  return result;
}

// Builds a null-terminated argv/envp array that points into `strings`. The strings must stay alive
// and unresized while the array is in use, which is why start keeps both vectors in locals until
// posix_spawnp has returned.
std::vector<char*> pointers(std::vector<std::string>& strings) {
  std::vector<char*> result;
  for (auto& item : strings) result.push_back(item.data());
  result.push_back(nullptr);
  return result;
}

// Takes ownership of an xcb reply, which xcb allocates for the caller to release with free(). A
// null reply yields an empty pointer, which callers test before reading.
template <class T>
std::unique_ptr<T, decltype(&std::free)> reply(T* value) {
  return {value, &std::free};
}

// Polls an X condition until it holds or the deadline passes.
bool waitForX(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  while (Clock::now() < deadline) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // One last check after the deadline, so a condition that turns true during the final sleep still
  // counts, and a zero timeout still checks once.
  return condition();
}

}  // namespace

std::unique_ptr<ChildProcess> ChildProcess::start(const std::vector<std::string>& arguments,
                                                  const std::vector<std::string>& environment, bool quiet) {
  int toChild[2], fromChild[2];
  // Both pipes are close-on-exec so the parent's ends do not leak into this or later children.
  // dup2 clears that flag on the copies placed at descriptors 0 and 1, so only those reach the
  // child.
  if (::pipe2(toChild, O_CLOEXEC) != 0 || ::pipe2(fromChild, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, toChild[0], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, fromChild[1], STDOUT_FILENO);
  // Only the standard streams go to the child.
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  // Servers that outlive a crashed test must not hold the test's output open.
  if (quiet) posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  // Copied because pointers needs mutable strings, and argv must point into storage that lives
  // through the spawn.
  auto argumentStrings = arguments;
  auto argv = pointers(argumentStrings);
  auto environmentStrings = environmentWith(environment);
  auto envp = pointers(environmentStrings);
  // The object exists before spawning so posix_spawnp writes the pid straight into pid_.
  auto child = std::unique_ptr<ChildProcess>(new ChildProcess());
  // posix_spawnp searches PATH for argv[0] and reports failure through its return value, not
  // errno.
  const int error = ::posix_spawnp(&child->pid_, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  ::close(toChild[0]);
  ::close(fromChild[1]);
  // The parent keeps only the write end of the child's input and the read end of its output. The
  // child's ends are closed above, so readLine sees end of file once the child's standard output
  // is closed.
  child->input_ = toChild[1];
  child->output_ = fromChild[0];
  if (error != 0) {
    // Marked reaped so the destructor's stop neither signals nor waits for a process that never
    // ran; the destructor still closes both pipe ends.
    child->reaped_ = true;
    throw std::runtime_error("cannot start " + arguments.front() + ": " + std::strerror(error));
  }
  return child;
}

// The child is ended and reaped before its pipes are closed.
ChildProcess::~ChildProcess() {
  stop();
  if (input_ >= 0) ::close(input_);
  if (output_ >= 0) ::close(output_);
}

// Returns an already-buffered line before reading more, so lines that arrive together in one read
// come out on later calls without waiting. For example, a buffer of "12\nab" yields "12" and keeps
// "ab". The '\n' is dropped, and text after the last '\n' is returned only once its newline
// arrives.
std::optional<std::string> ChildProcess::readLine(std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  for (;;) {
    if (const auto end = buffered_.find('\n'); end != std::string::npos) {
      std::string line = buffered_.substr(0, end);
      buffered_.erase(0, end + 1);
      return line;
    }
    // The time left is recomputed on each round. A poll that times out or is interrupted loops
    // back here and returns nullopt once this drops to zero.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return std::nullopt;
    pollfd fd{output_, POLLIN, 0};
    if (::poll(&fd, 1, static_cast<int>(left)) <= 0) continue;
    char buffer[512];
    const ssize_t count = ::read(output_, buffer, sizeof buffer);
    // Zero is end of file and negative is a read error; either ends the wait with nothing.
    if (count <= 0) return std::nullopt;
    buffered_.append(buffer, static_cast<std::size_t>(count));
  }
}

// Sends the line with its terminating newline in a single write call.
void ChildProcess::writeLine(const std::string& line) {
  const std::string text = line + "\n";
  [[maybe_unused]] const auto written = ::write(input_, text.data(), text.size());
}

// Polls waitpid with WNOHANG every 5 ms instead of blocking, so the wait can give up at the
// deadline. Once the process is reaped, later calls return at once without calling waitpid.
std::optional<int> ChildProcess::wait(std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  int status = 0;
  while (!reaped_) {
    const pid_t done = ::waitpid(pid_, &status, WNOHANG);
    if (done == pid_) {
      reaped_ = true;
      return status;
    }
    // Checked after waitpid, so a zero timeout still tries once.
    if (Clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return status;
}

// Skips a process that is already reaped or never started (pid_ still -1). SIGTERM gets 5 seconds,
// then SIGKILL gets another 5; if both time out, reaped_ stays false.
void ChildProcess::stop() {
  if (reaped_ || pid_ <= 0) return;
  ::kill(pid_, SIGTERM);
  if (!wait(std::chrono::seconds(5))) {
    ::kill(pid_, SIGKILL);
    wait(std::chrono::seconds(5));
  }
}

std::unique_ptr<X11Session> X11Session::start(int width, int height, const std::vector<Monitor>& monitors) {
  auto session = std::unique_ptr<X11Session>(new X11Session());
  // Xvfb picks a free display and writes its number to its standard output (-displayfd 1).
  // -noreset keeps the monitors when the last client leaves.
  session->server_ = ChildProcess::start({"Xvfb", "-displayfd", "1", "-screen", "0",
                                          std::to_string(width) + "x" + std::to_string(height) + "x24",
                                          "-nolisten", "tcp", "-noreset"},
                                         {}, true);
  // With -displayfd 1, the number arrives on Xvfb's standard output, which is this pipe. An empty
  // line or end of output means the server did not come up.
  const auto number = session->server_->readLine(std::chrono::seconds(20));
  if (!number || number->empty()) throw std::runtime_error("Xvfb did not start");
  // readLine has stripped the newline, so "99" becomes ":99".
  session->display_ = ":" + *number;

  int screenNumber = 0;
  xcb_connection_t* connection = xcb_connect(session->display_.c_str(), &screenNumber);
  // xcb_connect returns a connection object even on failure, so the error state has to be checked
  // separately.
  if (xcb_connection_has_error(connection)) throw std::runtime_error("cannot connect to Xvfb");
  // Root window of the first screen, the only one Xvfb is given here.
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;

  // Monitors that split the screen, set as a user would with xrandr; the first takes the output,
  // so the output's own monitor gives way to it.
  bool first = true;
  for (const auto& monitor : monitors) {
    // xrandr's W/mmW x H/mmH + X + Y form, with the physical size set to a quarter of the pixel
    // size. For example, {1920x1080 at 0,0} gives "1920/480x1080/270+0+0".
    const std::string geometry = std::to_string(monitor.width) + "/" + std::to_string(monitor.width / 4) + "x" +
                                 std::to_string(monitor.height) + "/" + std::to_string(monitor.height / 4) + "+" +
                                 std::to_string(monitor.x) + "+" + std::to_string(monitor.y);
    auto xrandr = ChildProcess::start({"xrandr", "--setmonitor", monitor.name, geometry, first ? "screen" : "none"},
                                      {session->displayVariable()}, true);
    // A timeout, a signal or a nonzero exit all fail the session. The throw destroys `session`,
    // which stops Xvfb.
    const auto status = xrandr->wait(std::chrono::seconds(20));
    if (!status || !WIFEXITED(*status) || WEXITSTATUS(*status) != 0) {
      throw std::runtime_error("xrandr refused monitor " + monitor.name);
    }
    first = false;
  }

  session->windowManager_ =
      ChildProcess::start({"openbox", "--sm-disable"}, {session->displayVariable()}, true);
  // The window manager is ready once it announces itself on the root window.
  auto check = reply(xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, 24, "_NET_SUPPORTING_WM_CHECK"), nullptr));
  auto activeAtom = reply(xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, 18, "_NET_ACTIVE_WINDOW"), nullptr));
  const bool ready = waitForX(
      [&] {
        auto property = reply(xcb_get_property_reply(
            connection, xcb_get_property(connection, 0, root, check->atom, XCB_ATOM_WINDOW, 0, 1), nullptr));
        // openbox sets _NET_ACTIVE_WINDOW at the end of its start, after taking over the screen.
        auto active = reply(xcb_get_property_reply(
            connection, xcb_get_property(connection, 0, root, activeAtom->atom, XCB_ATOM_WINDOW, 0, 1), nullptr));
        // The check property must hold exactly one window id (4 bytes at format 32), and
        // _NET_ACTIVE_WINDOW must exist with type WINDOW. A property that is not set comes back
        // with type None.
        return property && xcb_get_property_value_length(property.get()) == 4 && active && active->type == XCB_ATOM_WINDOW;
      },
      std::chrono::seconds(90));
  // And it manages windows once a probe window shows up in its client list.
  auto clientList = reply(xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, 16, "_NET_CLIENT_LIST"), nullptr));
  // The probe is created unmapped, with no border and no attributes. Its id comes from this
  // connection's own id range.
  const xcb_window_t probe = xcb_generate_id(connection);
  xcb_create_window(connection, XCB_COPY_FROM_PARENT, probe, root, 0, 0, 10, 10, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                    XCB_COPY_FROM_PARENT, 0, nullptr);
  const auto isManaged = [&] {
    auto property = reply(xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, root, clientList->atom, XCB_ATOM_WINDOW, 0, 1024), nullptr));
    if (!property) return false;
    const auto* windows = static_cast<const xcb_window_t*>(xcb_get_property_value(property.get()));
    // The length is in bytes, so dividing by 4 gives the number of window ids read (at most 1024).
    const auto count = xcb_get_property_value_length(property.get()) / 4;
    return std::find(windows, windows + count, probe) != windows + count;
  };
  // A window mapped while openbox is still taking over the screen can be missed; mapping it again
  // asks once more.
  bool managing = false;
  // Skipped entirely when `ready` is false, which leaves `managing` false so the session fails.
  // Otherwise there are up to 20 tries of about 1 s each.
  for (int attempt = 0; ready && !managing && attempt < 20; ++attempt) {
    // Unmapping first makes each try send a fresh map request, even when the probe is already
    // mapped.
    xcb_unmap_window(connection, probe);
    xcb_map_window(connection, probe);
    // xcb buffers requests; without the flush, the window manager would never see the map.
    xcb_flush(connection);
    managing = waitForX(isManaged, std::chrono::seconds(1));
  }
  // The probe is removed and the connection closed whether or not openbox came up, so tests start
  // with a client list without it.
  xcb_destroy_window(connection, probe);
  xcb_flush(connection);
  xcb_disconnect(connection);
  // Throwing destroys `session`, which ends openbox first and then Xvfb.
  if (!managing) throw std::runtime_error("openbox did not start");
  return session;
}

// Ends the window manager before the server it is connected to.
X11Session::~X11Session() {
  windowManager_.reset();
  server_.reset();
}

// The tick reposts itself every 5 ms, giving runUntil a task to wake for so it rechecks the
// condition. Each posted task holds a strong reference to the tick function, while the function
// holds only a weak reference to itself, so it is not kept alive by its own capture.
bool waitFor(RunLoop& loop, const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
  // A tick keeps the loop checking conditions that change without a task of its own (X state).
  auto ticking = std::make_shared<bool>(true);
  auto tickHolder = std::make_shared<std::function<void()>>();
  std::weak_ptr<std::function<void()>> weakTick = tickHolder;
  *tickHolder = [&loop, ticking, weakTick] {
    // `ticking` is shared and set to false on return, so a tick still queued afterwards stops
    // reposting instead of running forever. `loop` must outlive that last queued tick.
    if (!*ticking) return;
    if (auto next = weakTick.lock()) loop.postAfter(std::chrono::milliseconds(5), [next] { (*next)(); });
  };
  (*tickHolder)();
  const bool met = loop.runUntil(condition, std::chrono::steady_clock::now() + timeout);
  *ticking = false;
  return met;
}

}  // namespace nivora::testing
