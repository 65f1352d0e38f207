// Time from a protected client becoming the active window to the gate panel being mapped, on a
// private X server (Xvfb) with openbox, measured from the X events: the root's _NET_ACTIVE_WINDOW
// change naming the client, and the MapNotify of the panel's top-level window, both seen by a
// separate connection and stamped with the monotonic clock on arrival. The same activations also
// give the bare activation-event latency: from that X event to the workspace's activation event
// on the program's main thread, which any reaction of the program must wait for.
//
//   gate_activation_bench [ACTIVATIONS]      (default 50)
#include <QTemporaryDir>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QQmlEngine>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/linux/x11_screen_layout.h"
#include "platform/linux/x11_workspace.h"
#include "protection/application_protection_controller.h"
#include "tests/doubles/fake_gate_windows.h"
#include "tests/doubles/fake_workspace.h"
#include "tests/doubles/memory_preferences.h"
#include "tests/harness/test_client.h"
#include "tests/harness/test_desktop.h"
#include "tests/harness/wait_for.h"
#include "tests/harness/x_client.h"
#include "tests/harness/x_event_recorder.h"
#include "tests/harness/x_session.h"
#include "tests/ui/recording_gate_windows.h"
#include "ui/support/qml_module.h"
#include "ui/support/qml_services.h"

namespace {

using namespace nivora;
using namespace nivora::testing;
using namespace std::chrono_literals;
using Kind = XEventRecorder::Kind;
using Milliseconds = std::chrono::duration<double, std::milli>;

// Latencies of one series in milliseconds.
struct Summary {
  double median;
  double p95;
  double worst;
};

// Takes a sorted copy and picks entries by rounded rank: for 50 values the median is index 24.5 +
// 0.5 = 25 and p95 is index 0.95 * 49 + 0.5 = 47.05, so 47. The worst is the largest value. The
// input must not be empty, which the minimum of five activations ensures.
Summary summarize(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const auto at = [&](double fraction) {
    return values[std::min(values.size() - 1, static_cast<std::size_t>(fraction * (values.size() - 1) + 0.5))];
  };
  return {at(0.5), at(0.95), values.back()};
}

// Qt's notes about window-manager messages it has no use for are the desktop's, not the program's.
void quietQtMessages(QtMsgType type, const QMessageLogContext&, const QString& message) {
  // Debug and info messages and unhandled-client-message notes are dropped; everything else still
  // reaches stderr.
  if (type == QtDebugMsg || type == QtInfoMsg || message.startsWith(QLatin1String("Unhandled client message"))) return;
  std::fprintf(stderr, "%s\n", qPrintable(message));
}

// Prints the reason with the program's name and gives the exit status 1 for `main` to return.
int fail(const char* what) {
  std::fprintf(stderr, "gate_activation_bench: %s\n", what);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  // At least 5 measured activations: a non-numeric argument gives `atoi` 0, which becomes 5.
  const int activations = argc > 1 ? std::max(5, std::atoi(argv[1])) : 50;
  // Warm-up activations go through every check below but are not added to the results.
  constexpr int warmUp = 3;

  XSession session({.width = 1920, .height = 1080});
  if (!session.isReady()) return fail(session.failure().c_str());
  TestDesktop desktop;
  // Each entry's StartupWMClass is the instance name one of the test clients below is started
  // with.
  desktop.install("org.example.Protected", "Name=Protected\nStartupWMClass=protected\nExec=protected\n");
  desktop.install("org.example.Other", "Name=Other\nStartupWMClass=other\nExec=other\n");
  ::setenv("QT_QPA_PLATFORM", "xcb", 1);
  qInstallMessageHandler(quietQtMessages);
  QGuiApplication application(argc, argv);

  // `user` requests activations and queries window state; `recorder` is a separate connection that
  // stamps the root's active-window changes and map events as they arrive.
  XClient user;
  XEventRecorder recorder;
  auto workspace = X11Workspace::connect(ui::guiMainQueue(), {});
  auto screens = X11ScreenLayout::connect(std::nullopt);
  if (!workspace || !screens || !user.isConnected() || !recorder.isConnected()) return fail("cannot connect to the X server");
  QTemporaryDir screenFiles;
  QQmlEngine engine;
  ui::prepareEngine(engine);
  // `windows->last` is read below: it is empty while no panel is shown, otherwise it holds the
  // panel whose window id is checked.
  auto windows = std::make_shared<RecordingGateWindows>(&engine, screenFiles.path());
  auto settings = std::make_shared<AppProtectionSettings>(std::make_shared<MemoryPreferences>());
  settings->setEnabled(true);
  settings->setProtected(true, "org.example.Protected");

  // When the program's main thread hears of each activation (subscribed before the controller).
  std::vector<std::pair<ProcessIdentifier, std::chrono::steady_clock::time_point>> heard;
  // Only non-null handles are recorded; the loop uses this list both to check that the other
  // client's activation was heard and to find the time the protected one's was heard.
  auto subscription = (*workspace)->onDidActivateApplication([&](RunningApplicationHandle handle) {
    if (handle) heard.emplace_back(handle->processIdentifier(), std::chrono::steady_clock::now());
  });
  auto controller = ApplicationProtectionController::create(
      settings, std::make_shared<FakeCamera>(),
      ProtectionEnvironment{*workspace, std::make_shared<FakeProgram>("viv.ududuverozed.prototype"),
                            std::shared_ptr<ScreenLayout>(std::move(*screens)), windows, ui::guiMainQueue(),
                            std::make_shared<SystemClock>()});
  controller->start();

  // Everything runs on this thread, so waiting must keep Qt's event loop turning (at most 5 ms per
  // call), or no activation event or panel would ever arrive.
  const auto pump = [] { QCoreApplication::processEvents(QEventLoop::AllEvents, 5); };
  // Any step that takes more than 30 s ends the run with a failure.
  const auto eventually = [&](const std::function<bool()>& condition) { return waitFor(condition, 30s, pump); };
  auto other = TestClient::start({"--instance", "other"});
  auto gated = TestClient::start({"--instance", "protected"});
  if (!other || !gated) return fail("the test clients did not start");
  // The protected client is started last and ends up in front, so the gate must be up before the
  // first measured cycle.
  if (!eventually([&] { return controller->isGateShown(); })) return fail("the protected client was not gated");

  std::vector<double> gateTimes, eventTimes;
  for (int run = 0; run < warmUp + activations; ++run) {
    // The other client in front, the gate gone.
    user.requestActivation(other->window());
    // All four conditions must hold before timing starts: gate hidden, the other client active in
    // X, its activation the last one heard on the main thread, and no panel window left.
    if (!eventually([&] {
          return !controller->isGateShown() && user.activeWindow() == other->window() && !heard.empty() &&
                 heard.back().first == other->pid() && !windows->last;
        })) {
      return fail("the gate did not go when another client came to the front");
    }
    // Syncing before taking the count puts every earlier event below `since`, so the searches
    // below see only events from this activation onwards.
    recorder.sync();
    const auto since = recorder.count();

    user.requestActivation(gated->window());
    // Waits until the panel exists and X reports it viewable, and only then reads the recorded
    // events.
    if (!eventually([&] { return windows->last && user.isViewable(static_cast<xcb_window_t>(windows->last->winId())); })) {
      return fail("the gate panel was not mapped");
    }
    // The map event is matched against the panel's top-level window, not against the Qt window id
    // itself.
    const xcb_window_t panel = user.topLevel(static_cast<xcb_window_t>(windows->last->winId()));
    // A second sync makes sure the map event has reached the recorder before its events are read.
    recorder.sync();
    const auto changes = recorder.events(Kind::activeWindowChanged, since);
    const auto activated = std::find_if(changes.begin(), changes.end(),
                                        [&](const auto& event) { return event.window == gated->window(); });
    const auto maps = recorder.events(Kind::mapped, since);
    const auto mapped = std::find_if(maps.begin(), maps.end(), [&](const auto& event) { return event.window == panel; });
    // Searched from the back so the latest entry heard for the protected client is the one used.
    const auto notified = std::find_if(heard.rbegin(), heard.rend(), [&](const auto& entry) { return entry.first == gated->pid(); });
    if (activated == changes.end() || mapped == maps.end() || notified == heard.rend()) {
      return fail("an activation or the panel's mapping was not seen");
    }
    if (run < warmUp) continue;
    // Both latencies start from the same recorded active-window change, and all three stamps come
    // from the steady clock.
    gateTimes.push_back(Milliseconds(mapped->at - activated->at).count());
    eventTimes.push_back(Milliseconds(notified->second - activated->at).count());
  }

  const auto gate = summarize(gateTimes);
  const auto event = summarize(eventTimes);
  std::printf("Gate panel after the activation of a protected client, %d activations (after %d unmeasured)\n",
              activations, warmUp);
  std::printf("  X server: Xvfb with openbox; Qt platform %s\n", qPrintable(QGuiApplication::platformName()));
  std::printf("  %-52s median %7.2f ms   p95 %7.2f ms   worst %7.2f ms\n",
              "_NET_ACTIVE_WINDOW change -> gate panel mapped", gate.median, gate.p95, gate.worst);
  std::printf("  %-52s median %7.2f ms   p95 %7.2f ms   worst %7.2f ms\n",
              "_NET_ACTIVE_WINDOW change -> activation event (baseline)", event.median, event.p95, event.worst);
  // A zero event median prints a ratio of 0 instead of dividing by zero.
  std::printf("  ratio of the medians: %.1f (target: gate panel mapped within 30 ms, median)\n",
              event.median > 0 ? gate.median / event.median : 0.0);
  return 0;
}
