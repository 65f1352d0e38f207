/*
 * Follows the desktop's applications on the main queue. A background thread waits for X events and
 * forwards only changes to the root window's _NET_ACTIVE_WINDOW and _NET_CLIENT_LIST, while a
 * process-exit watcher reports when processes end. On every query each window's process is looked
 * up again and mapped to a cached X11RunningApplication keyed by process, which is named once from
 * a desktop entry matched through window clues. start() must run after a shared_ptr owns the
 * object, and the destructor wakes and joins the event thread. Icons for files, opening links and
 * the default file manager come from GLib and the xdg tools.
 */
#include "platform/linux/x11_workspace.h"

#include <gio/gio.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <set>

#include "platform/linux/application_matching.h"
#include "platform/linux/process_launch.h"
#include "platform/linux/process_exit_watcher.h"
#include "platform/linux/x11_running_application.h"

namespace nivora {

namespace fs = std::filesystem;

namespace {

std::optional<fs::path> executableOf(ProcessIdentifier process) {
  std::error_code error;
  // The error_code overload does not throw: a process that has ended, or whose link cannot be
  // read, yields no executable.
  fs::path target = fs::read_symlink(fs::path("/proc") / std::to_string(process) / "exe", error);
  if (error || target.empty()) return std::nullopt;
  // A program replaced on disk (an upgrade) while it runs.
  std::string text = target.string();
  if (constexpr std::string_view deleted = " (deleted)"; text.ends_with(deleted)) {
    // For example, "/usr/bin/tool (deleted)" becomes "/usr/bin/tool".
    text.resize(text.size() - deleted.size());
  }
  return fs::path(text);
}

// A link with a scheme ("https:", "file:", "x-scheme-handler:") or an absolute path; anything else
// (an argument beginning with "-" above all) is not handed to the opener.
bool isOpenableLink(const std::string& url) {
  if (url.empty()) return false;
  if (url.front() == '/') return true;
  // For example, "mailto:x" passes; "-x" fails here; "a b:" fails at the space; "example.com" runs
  // out without a colon and fails.
  if (!std::isalpha(static_cast<unsigned char>(url.front()))) return false;
  for (const char character : url) {
    if (character == ':') return true;
    if (!std::isalnum(static_cast<unsigned char>(character)) && character != '+' && character != '.' &&
        character != '-') {
      return false;
    }
  }
  return false;
}

}  // namespace

std::expected<std::shared_ptr<X11Workspace>, std::string> X11Workspace::connect(std::shared_ptr<MainQueue> mainQueue,
                                                                                Options options) {
  auto connection = X11Connection::open(options.display);
  if (!connection) return std::unexpected(connection.error());
  std::shared_ptr<X11Workspace> workspace(
      new X11Workspace(std::move(mainQueue), std::move(options), std::move(*connection)));
  workspace->start();
  return workspace;
}

X11Workspace::X11Workspace(std::shared_ptr<MainQueue> mainQueue, Options options,
                           std::unique_ptr<X11Connection> connection)
    : mainQueue_(std::move(mainQueue)), options_(std::move(options)), x_(std::move(connection)),
      entries_(options_.applicationFolders) {}

void X11Workspace::start() {
  std::weak_ptr<X11Workspace> weak = weak_from_this();
  // The watcher's callback holds only a weak pointer, so an exit reported after the workspace is
  // destroyed is dropped.
  exits_ = std::make_unique<ProcessExitWatcher>(mainQueue_, [weak](ProcessIdentifier process) {
    if (auto self = weak.lock()) self->processExited(process);
  });

  activeWindowAtom_ = x_->ewmh()->_NET_ACTIVE_WINDOW;
  clientListAtom_ = x_->ewmh()->_NET_CLIENT_LIST;
  gtkApplicationIdAtom_ = x_->atom("_GTK_APPLICATION_ID");

  // A window of our own that nobody sees; a message sent to it wakes the event thread to stop.
  wakeWindow_ = xcb_generate_id(x_->raw());
  xcb_create_window(x_->raw(), XCB_COPY_FROM_PARENT, wakeWindow_, x_->root(), -1, -1, 1, 1, 0,
                    XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
  const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
  // Selecting PropertyChange on the root window is what brings the notifications for
  // _NET_ACTIVE_WINDOW and _NET_CLIENT_LIST. The flush sends these requests before the event
  // thread starts waiting.
  xcb_change_window_attributes(x_->raw(), x_->root(), XCB_CW_EVENT_MASK, &mask);
  x_->flush();

  // What is active now is not an activation; the next change is.
  activeWindow_ = x_->activeWindow();
  activeProcess_ = processOfWindow(activeWindow_);
  // This watches and names every current client process, so the exits of applications that were
  // open before start are reported too.
  clientListChanged();

  // The thread starts last. From here on it only reads events and posts them to the main queue.
  eventThread_ = std::thread([this] { readEvents(); });
}

X11Workspace::~X11Workspace() {
  // This is set before the message is sent, so the event thread returns when it sees the wake
  // instead of continuing.
  stopping_ = true;
  if (eventThread_.joinable()) {
    xcb_client_message_event_t wake{};
    wake.response_type = XCB_CLIENT_MESSAGE;
    wake.format = 32;
    wake.window = wakeWindow_;
    wake.type = XCB_ATOM_NONE;
    // With an empty event mask, the server delivers the event to the client that created the
    // window (this connection), which makes xcb_wait_for_event return.
    xcb_send_event(x_->raw(), 0, wakeWindow_, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&wake));
    x_->flush();
    eventThread_.join();
  }
  exits_.reset();
}

void X11Workspace::readEvents() {
  std::weak_ptr<X11Workspace> weak = weak_from_this();
  while (xcb_generic_event_t* raw = xcb_wait_for_event(x_->raw())) {
    // xcb allocates each event with malloc and the caller owns it; the shared_ptr frees it once
    // this loop and any posted closure have both let go.
    std::shared_ptr<xcb_generic_event_t> event(raw, &std::free);
    // The top bit marks an event sent with SendEvent, so it is masked off; otherwise the wake
    // message would not match XCB_CLIENT_MESSAGE.
    const auto type = raw->response_type & ~0x80;
    if (type == XCB_CLIENT_MESSAGE && reinterpret_cast<xcb_client_message_event_t*>(raw)->window == wakeWindow_) {
      if (stopping_) return;
      continue;
    }
    if (type != XCB_PROPERTY_NOTIFY) continue;
    // Only the two root properties the workspace follows wake the main thread.
    const auto* property = reinterpret_cast<const xcb_property_notify_event_t*>(raw);
    if (property->atom != activeWindowAtom_ && property->atom != clientListAtom_) continue;
    // The closure keeps the event alive and holds the workspace only weakly, so an event still
    // queued after destruction does nothing.
    mainQueue_->post([weak, event] {
      if (auto self = weak.lock()) self->handle(*event);
    });
  }
  // The server is gone: no more events, and every query answers nothing.
  mainQueue_->post([weak] {
    if (auto self = weak.lock()) self->connected_ = false;
  });
}

void X11Workspace::handle(const xcb_generic_event_t& event) {
  const auto& property = reinterpret_cast<const xcb_property_notify_event_t&>(event);
  if (property.window != x_->root()) return;
  if (property.atom == activeWindowAtom_) {
    activeWindowChanged();
  } else if (property.atom == clientListAtom_) {
    clientListChanged();
  }
}

void X11Workspace::activeWindowChanged() {
  const xcb_window_t window = x_->activeWindow();
  // None (the desktop itself, or focus nowhere) is no activation.
  if (window == XCB_WINDOW_NONE) {
    activeWindow_ = XCB_WINDOW_NONE;
    activeProcess_.reset();
    return;
  }
  // Nor is the window already active (the same id of the same process: ids are reused).
  const auto process = processOfWindow(window);
  // If the same id is now reported for a different process, the id was reused, and this counts as
  // a new activation.
  const bool sameWindow = window == activeWindow_ && process == activeProcess_;
  activeWindow_ = window;
  if (sameWindow) return;
  // This is recorded for every new window, even within the application already in front, so
  // activate() later returns to the window last used.
  if (process) lastActiveWindow_[*process] = window;
  // Nor another window of the application already in front.
  if (process && process == activeProcess_) return;
  activeProcess_ = process;
  // A window whose process cannot be told emits a null handle.
  activated_.emit(process ? applicationOf(*process, window) : nullptr);
}

void X11Workspace::clientListChanged() const {
  const auto windows = managedWindows();
  const std::set<ManagedWindow> current(windows.begin(), windows.end());
  // Entries for windows that left the client list are dropped, so a reused id is examined afresh.
  std::erase_if(examinedWindows_, [&](const ManagedWindow& window) { return !current.contains(window); });
  // Every process with windows is watched from now on, so its end is seen.
  for (const auto& [window, process] : windows) applicationOf(process, window);
}

void X11Workspace::processExited(ProcessIdentifier process) {
  const auto found = applications_.find(process);
  if (found == applications_.end()) return;
  // The shared_ptr is copied before the map entry is erased, so the application stays alive while
  // it is marked and announced.
  const auto application = found->second;
  applications_.erase(found);
  lastActiveWindow_.erase(process);
  application->markTerminated();
  terminated_.emit(application);
}

std::optional<ProcessIdentifier> X11Workspace::processOfWindow(xcb_window_t window) const {
  if (window == XCB_WINDOW_NONE) return std::nullopt;
  return x_->processOf(window);
}

std::vector<X11Workspace::ManagedWindow> X11Workspace::managedWindows(std::vector<xcb_window_t> windows) const {
  // The loop below relies on processesOf returning one entry per window, in the same order.
  const auto processes = x_->processesOf(windows);
  std::vector<ManagedWindow> result;
  for (std::size_t i = 0; i < windows.size(); ++i) {
    if (processes[i]) result.push_back({windows[i], *processes[i]});
  }
  return result;
}

std::vector<X11Workspace::ManagedWindow> X11Workspace::managedWindows() const { return managedWindows(x_->clientList()); }

std::vector<xcb_window_t> X11Workspace::windowsOf(ProcessIdentifier process) const {
  std::vector<xcb_window_t> windows;
  for (const auto& [window, owner] : managedWindows()) {
    if (owner == process) windows.push_back(window);
  }
  return windows;
}

std::shared_ptr<X11RunningApplication> X11Workspace::applicationOf(ProcessIdentifier process,
                                                                    xcb_window_t window) const {
  if (const auto found = applications_.find(process); found != applications_.end()) {
    // Identification is retried with this window: a process that an earlier window failed to name
    // may be named by this one.
    identify(*found->second, window);
    return found->second;
  }
  auto self = std::const_pointer_cast<X11Workspace>(shared_from_this());
  auto application = std::make_shared<X11RunningApplication>(self, process);
  identify(*application, window);
  // The program's own process is kept but never watched. A process the watcher cannot watch gets a
  // terminated handle, which is not cached.
  if (process != options_.ownProcess && !exits_->watch(process)) {
    // Already gone: a handle for the caller, but nothing to track.
    application->markTerminated();
    return application;
  }
  applications_.emplace(process, application);
  return application;
}

void X11Workspace::identify(X11RunningApplication& application, xcb_window_t window) const {
  // Once a bundle identifier is set, the application is never identified again.
  if (application.bundleIdentifier()) return;
  if (application.processIdentifier() == options_.ownProcess) {
    // The lookup may return null, which leaves only the bundle identifier set.
    application.identify(options_.ownBundleIdentifier, entries_.find(options_.ownBundleIdentifier));
    return;
  }
  // An application installed since the last look has an entry now.
  if (entries_.isOutdated()) {
    // Rebuilding the index clears examinedWindows_, so windows that failed to match before are
    // tried against the new entries.
    entries_ = DesktopEntryIndex(options_.applicationFolders);
    examinedWindows_.clear();
  }
  // A window that matched nothing with these entries matches nothing on a second look either.
  if (!examinedWindows_.insert({window, application.processIdentifier()}).second) return;
  WindowClues clues;
  clues.gtkApplicationId = x_->utf8Property(window, gtkApplicationIdAtom_);
  auto windowClass = x_->windowClass(window);
  clues.classInstance = std::move(windowClass.instance);
  clues.className = std::move(windowClass.className);
  clues.executable = executableOf(application.processIdentifier());
  // With no match the bundle identifier stays unset, so later calls keep trying other windows.
  if (const auto* entry = matchDesktopEntry(entries_, clues)) application.identify(entry->identifier, entry);
}

Subscription X11Workspace::onDidActivateApplication(std::function<void(RunningApplicationHandle)> handler) {
  return activated_.subscribe(std::move(handler));
}

Subscription X11Workspace::onDidTerminateApplication(std::function<void(RunningApplicationHandle)> handler) {
  return terminated_.subscribe(std::move(handler));
}

RunningApplicationHandle X11Workspace::applicationForWindow(xcb_window_t window) const {
  const auto process = processOfWindow(window);
  if (!process) return nullptr;
  return applicationOf(*process, window);
}

RunningApplicationHandle X11Workspace::frontmostApplication() const {
  return applicationForWindow(x_->activeWindow());
}

std::vector<RunningApplicationHandle> X11Workspace::runningApplications() const {
  std::vector<RunningApplicationHandle> running;
  std::set<ProcessIdentifier> seen;
  for (const auto& [window, process] : managedWindows()) {
    // There is one application per process, built from its first window in the client list.
    if (!seen.insert(process).second) continue;
    auto application = applicationOf(process, window);
    // A process that turned out to have already exited comes back terminated and is left out.
    if (!application->isTerminated()) running.push_back(std::move(application));
  }
  return running;
}

ActivationPolicy X11Workspace::activationPolicyOf(ProcessIdentifier process) const {
  for (const auto window : windowsOf(process)) {
    // A single regular window is enough; with none, including a process with no windows at all,
    // the answer is accessory.
    if (x_->isRegularWindow(window)) return ActivationPolicy::regular;
  }
  return ActivationPolicy::accessory;
}

bool X11Workspace::isActive(ProcessIdentifier process) const {
  return processOfWindow(x_->activeWindow()) == process;
}

bool X11Workspace::isHidden(ProcessIdentifier process) const {
  const auto windows = windowsOf(process);
  // A process with no windows is not hidden, so unhide() sends nothing for it.
  return !windows.empty() &&
         std::all_of(windows.begin(), windows.end(), [&](xcb_window_t window) { return x_->isIconic(window); });
}

void X11Workspace::hide(ProcessIdentifier process) {
  // All iconify requests go out with a single flush, and the window manager decides what happens
  // to them.
  for (const auto window : windowsOf(process)) x_->requestIconify(window);
  x_->flush();
}

void X11Workspace::activate(ProcessIdentifier process) {
  const auto windows = windowsOf(process);
  if (windows.empty()) return;
  xcb_window_t target = XCB_WINDOW_NONE;
  if (const auto last = lastActiveWindow_.find(process);
      last != lastActiveWindow_.end() && std::find(windows.begin(), windows.end(), last->second) != windows.end()) {
    target = last->second;
  } else {
    // Never active while watched: its topmost window the user switches to, else its topmost one.
    const auto stacking = managedWindows(x_->clientListStacking());
    // _NET_CLIENT_LIST_STACKING runs bottom to top, so walking it backwards finds the topmost
    // window first.
    for (auto window = stacking.rbegin(); window != stacking.rend() && target == XCB_WINDOW_NONE; ++window) {
      if (window->process == process && x_->isRegularWindow(window->window)) target = window->window;
    }
    // If none is regular, the last of the process's windows in client-list order is used.
    if (target == XCB_WINDOW_NONE) target = windows.back();
  }
  x_->requestActivation(target);
  x_->flush();
}

ApplicationIcon X11Workspace::iconForFile(const std::string& path) const {
  constexpr const char* generic = "application-x-executable";
  if (path.empty()) return {generic};
  if (path.ends_with(".desktop")) {
    // A .desktop file shows the icon it names; a file that cannot be read, or names no icon, falls
    // through to the checks below.
    if (const auto entry = readDesktopEntry(path, fs::path(path).stem().string()); entry && entry->icon) {
      return {*entry->icon};
    }
  }
  struct stat info{};
  // Directories get the themed folder icon without a content-type guess.
  if (::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) return {"folder"};
  gboolean uncertain = FALSE;
  // The type is guessed from the name alone, since no data is passed. Both the type string and the
  // icon are released before returning.
  gchar* type = g_content_type_guess(path.c_str(), nullptr, 0, &uncertain);
  ApplicationIcon icon{generic};
  if (type) {
    if (GIcon* themed = g_content_type_get_icon(type)) {
      if (G_IS_THEMED_ICON(themed)) {
        const gchar* const* names = g_themed_icon_get_names(G_THEMED_ICON(themed));
        // The first themed name is used; an icon that is not themed keeps the generic name.
        if (names && names[0]) icon = {names[0]};
      }
      g_object_unref(themed);
    }
    g_free(type);
  }
  return icon;
}

void X11Workspace::openURL(const std::string& url) {
  if (!isOpenableLink(url)) return;
  // The link goes to xdg-open as a single argument, and only after the check above, so it cannot
  // be taken for an option.
  launchDetached({"xdg-open", url});
}

std::optional<std::string> X11Workspace::fileManagerBundleIdentifier() const {
  auto output = outputOf({"xdg-mime", "query", "default", "inode/directory"});
  if (!output) return std::nullopt;
  // For example, "files.desktop;other.desktop\n" becomes "files" through the first line, trimming,
  // the first handler and the suffix.
  std::string identifier = output->substr(0, output->find('\n'));
  while (!identifier.empty() && std::isspace(static_cast<unsigned char>(identifier.back()))) identifier.pop_back();
  // The first of a list of handlers.
  identifier = identifier.substr(0, identifier.find(';'));
  if (constexpr std::string_view suffix = ".desktop"; identifier.ends_with(suffix)) {
    identifier.resize(identifier.size() - suffix.size());
  }
  // Empty or blank output gives no identifier.
  if (identifier.empty()) return std::nullopt;
  return identifier;
}

}  // namespace nivora
