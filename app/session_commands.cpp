/*
 * Implements the enroll, verify and profile commands, which run the enrollment and unlock view
 * models in the terminal on a RunLoop instead of a GUI main queue. Camera commands go through
 * beginCameraCommand: help, then option parsing with the command's own default timeout, then
 * openSession. openSession loads the face services and profile store, finds the camera and checks
 * its permission. Each command subscribes to its view model's values to print progress, starts it,
 * runs the loop until it is done or the deadline passes, and stops it. The Session destructor then
 * waits for worker threads to let go.
 */
#include "app/session_commands.h"

#include <charconv>
#include <cmath>
#include <expected>
#include <optional>
#include <ostream>
#include <utility>

#include "app/face_services.h"
#include "darodo/unlock_view_model.h"
#include "enrollment/enrollment_view_model.h"
#include "platform/linux/json_preferences.h"
#include "platform/linux/opencv_capture_device.h"
#include "support/run_loop.h"

namespace nivora::cli {

namespace {

const char* const enrollUsage =
    "Usage: nivora-darodo enroll [--camera SOURCE] [--timeout SECONDS]\n"
    "\n"
    "Enrols your face: look at the camera and follow the directions; five samples are taken\n"
    "automatically and saved as your face profile in your keyring (no image is kept).\n"
    "\n"
    "  --camera SOURCE    a capture device number, a device path or a video file\n"
    "                     (default: NIVORA_CAMERA, else the first camera)\n"
    "  --timeout SECONDS  give up after this long (default 120)\n";

const char* const verifyUsage =
    "Usage: nivora-darodo verify [--camera SOURCE] [--timeout SECONDS]\n"
    "\n"
    "Runs one face check against your face profile: three matching looks, a blink, and a final\n"
    "match. Exits with 0 when you are verified, 1 otherwise.\n"
    "\n"
    "  --camera SOURCE    a capture device number, a device path or a video file\n"
    "                     (default: NIVORA_CAMERA, else the first camera)\n"
    "  --timeout SECONDS  give up after this long (default 20)\n";

const char* const profileUsage =
    "Usage: nivora-darodo profile delete\n"
    "\n"
    "Deletes your face profile from your keyring.\n";

struct SessionOptions {
  // beginCameraCommand overwrites timeoutSeconds with the command's default before parsing;
  // profile never reads it.
  std::string camera = CameraSource::fromEnvironment();
  double timeoutSeconds = 0;
};

// --camera SOURCE, --camera=SOURCE, --timeout SECONDS, --timeout=SECONDS; an error text otherwise.
std::optional<std::string> parseOptions(std::span<const std::string> arguments, SessionOptions& options) {
  for (std::size_t index = 0; index < arguments.size(); ++index) {
    std::string name = arguments[index];
    std::optional<std::string> value;
    // Only an argument starting with -- is split, at its first '=': --timeout=5 gives name
    // --timeout and value 5, while --camera=a=b keeps a=b as the value.
    if (const auto equals = name.find('='); name.starts_with("--") && equals != std::string::npos) {
      value = name.substr(equals + 1);
      name.resize(equals);
    }
    // The name is checked before any value is looked up, so a positional word or -x is rejected as
    // an unknown option, quoted as it was typed; a repeated option keeps its last value.
    if (name != "--camera" && name != "--timeout") return "unknown option '" + arguments[index] + "'";
    if (!value) {
      if (index + 1 >= arguments.size()) return "option '" + name + "' needs a value";
      // A separate value is consumed by advancing index, so the next pass starts after it; a value
      // that itself starts with -- is taken literally.
      value = arguments[++index];
    }
    if (name == "--camera") {
      options.camera = *value;
      continue;
    }
    double seconds = 0;
    const auto [end, error] = std::from_chars(value->data(), value->data() + value->size(), seconds);
    // from_chars must consume the whole text and the result must be positive and finite: "2.5"
    // passes, while "2s", "0", "-1" and "inf" fail; !(seconds > 0) also rejects NaN.
    if (error != std::errc() || end != value->data() + value->size() || !(seconds > 0) || !std::isfinite(seconds)) {
      return "'" + *value + "' is not a number of seconds";
    }
    options.timeoutSeconds = seconds;
  }
  return std::nullopt;
}

bool wantsHelp(std::span<const std::string> arguments) {
  return !arguments.empty() && (arguments.front() == "--help" || arguments.front() == "-h");
}

int reportUsageError(Streams streams, const std::string& problem, const char* usage) {
  streams.err << "nivora-darodo: " << problem << "\n" << usage;
  return ExitCode::usageError;
}

// What every session command stands on: the main queue, the face engine, the store, the camera.
// The command's sessions are released before it; its end then waits until the work still on the
// camera's, the analyzers' and the feature-print services' threads has finished and let go of them,
// so that no thread is still running the face engine while the process exits.
struct Session {
  Session() = default;
  Session(Session&&) = default;
  Session& operator=(Session&&) = default;
  ~Session() {
    if (!loop) return;  // moved from
    // The worker list is taken while the references are still held; then the session's own
    // references are dropped, so only queued work keeps the weak pointers alive, and the loop
    // delivers those releases for at most 30 seconds.
    auto workers = face.workers();
    workers.insert(workers.end(), {store, camera});
    face = {};
    store.reset();
    camera.reset();
    loop->runUntil([&] { return allReleased(workers); }, std::chrono::steady_clock::now() + std::chrono::seconds(30));
  }

  std::shared_ptr<RunLoop> loop = std::make_shared<RunLoop>();
  std::shared_ptr<SystemClock> clock = std::make_shared<SystemClock>();
  FaceServices face;
  std::shared_ptr<FaceProfileStore> store;
  std::shared_ptr<CameraService> camera;
};

// Loads the engine and opens the camera; prints why not and gives nothing when that fails.
std::optional<Session> openSession(const SessionOptions& options, bool needsCamera, Streams streams) {
  Session session;
  // The session's loop serves as the main queue for everything made here, so their callbacks
  // arrive only while a command runs that loop.
  auto face = loadFaceServices(session.loop, session.clock);
  if (!face) {
    streams.err << "nivora-darodo: " << face.error() << "\n";
    return std::nullopt;
  }
  session.face = std::move(*face);
  session.store = makeFaceProfileStore(session.face.engine, session.loop);
  // profile delete needs only the store, so it skips the camera lookup and the permission check.
  if (!needsCamera) return session;
  if (!CameraSource::resolve(options.camera)) {
    streams.err << "nivora-darodo: no camera was found"
                << (options.camera.empty() ? "" : " at '" + options.camera + "'")
                << ". Connect one, or name a device or video file with --camera or NIVORA_CAMERA.\n";
    return std::nullopt;
  }
  session.camera = makeCameraService(options.camera, session.loop);
  // Any permission state other than authorized ends the command before a session is returned.
  if (session.camera->permission().get() != CameraPermission::authorized) {
    streams.err << "nivora-darodo: the camera refused access. Ask for access to it (on most systems: membership "
                   "of the 'video' group), then try again.\n";
    return std::nullopt;
  }
  return session;
}

// A steady-clock deadline, so changes to the wall clock neither shorten nor lengthen a timeout.
TimePoint deadlineAfter(double seconds) { return std::chrono::steady_clock::now() + nivora::seconds(seconds); }

// How every camera command begins: --help, the options (with the command's own default timeout),
// then the session. When the command ends there, the error is its exit code.
std::expected<std::pair<SessionOptions, Session>, int> beginCameraCommand(std::span<const std::string> arguments,
                                                                          double defaultTimeoutSeconds,
                                                                          const char* usage, Streams streams) {
  if (wantsHelp(arguments)) {
    streams.out << usage;
    // Help travels as the error with exit code success, so the caller returns at once through the
    // same path as a failure.
    return std::unexpected(success);
  }
  SessionOptions options;
  options.timeoutSeconds = defaultTimeoutSeconds;
  if (auto problem = parseOptions(arguments, options)) {
    return std::unexpected(reportUsageError(streams, *problem, usage));
  }
  auto session = openSession(options, true, streams);
  if (!session) return std::unexpected(failure);
  // Moving the session out leaves the local with a null loop, so its destructor skips the wait.
  return std::pair{std::move(options), std::move(*session)};
}

int enroll(std::span<const std::string> arguments, Streams streams) {
  auto begun = beginCameraCommand(arguments, 120, enrollUsage, streams);
  if (!begun) return begun.error();
  const SessionOptions& options = begun->first;
  Session& session = begun->second;

  auto enrollment = EnrollmentViewModel::create(session.camera, session.store, session.face.featurePrintService,
                                                session.face.makeAnalyzer, session.clock);
  std::optional<FaceGuidance> shownGuidance;
  std::vector<Subscription> subscriptions;
  // Guidance is printed only when it differs from the last shown value; the first value always
  // prints because shownGuidance starts empty.
  subscriptions.push_back(enrollment->guidance().subscribe([&](const FaceGuidance& guidance) {
    if (guidance != shownGuidance) streams.out << "guidance: " << toString(guidance) << std::endl;
    shownGuidance = guidance;
  }));
  subscriptions.push_back(enrollment->sampleCount().subscribe([&](const int& count) {
    streams.out << "sample " << count << " of " << EnrollmentViewModel::requiredSamples << std::endl;
  }));
  subscriptions.push_back(enrollment->errorMessage().subscribe([&](const std::optional<std::string>& message) {
    if (message) streams.err << message->c_str() << std::endl;
  }));

  streams.out << "Look at the camera. Samples are taken automatically; no image is kept.\n";
  streams.out << enrollment->poseInstruction() << std::endl;
  // Fires for each stored count below requiredSamples; with the five samples the usage names, that
  // is after counts 1 to 4.
  auto direction = enrollment->sampleCount().subscribe([&](const int& count) {
    if (count < EnrollmentViewModel::requiredSamples) {
      // The instruction for the next sample, once the count is stored.
      session.loop->post([&] { streams.out << enrollment->poseInstruction() << std::endl; });
    }
  });
  enrollment->start();
  // The wait ends on completion, or when every sample is taken and the model is no longer running
  // without being complete; a false result is reported below as a timeout.
  const bool finished = session.loop->runUntil(
      [&] {
        return enrollment->isComplete().get() ||
               (enrollment->sampleCount().get() == EnrollmentViewModel::requiredSamples && !enrollment->isRunning());
      },
      deadlineAfter(options.timeoutSeconds));
  enrollment->stop();
  if (enrollment->isComplete().get()) {
    streams.out << "Face profile saved." << std::endl;
    return success;
  }
  // Ending without a saved profile and without a timeout prints nothing here; any reason came
  // through errorMessage.
  if (!finished) {
    streams.err << "nivora-darodo: enrolment timed out after " << options.timeoutSeconds << " s with "
                << enrollment->sampleCount().get() << " of " << EnrollmentViewModel::requiredSamples
                << " samples.\n";
  }
  return failure;
}

int verify(std::span<const std::string> arguments, Streams streams) {
  auto begun = beginCameraCommand(arguments, 20, verifyUsage, streams);
  if (!begun) return begun.error();
  const SessionOptions& options = begun->first;
  Session& session = begun->second;

  // Preferences come from the same default file the desktop program reads, so both use the same
  // unlock policy.
  const JsonPreferences preferences(JsonPreferences::defaultPath());
  auto verification =
      UnlockViewModel::create(session.camera, session.store, session.face.featurePrintService,
                              session.face.makeAnalyzer, UnlockViewModel::defaultPolicy(preferences), session.clock);
  std::vector<Subscription> subscriptions;
  std::optional<UnlockState> shownState;
  subscriptions.push_back(verification->state().subscribe([&](const UnlockState& state) {
    if (state != shownState) streams.out << "state: " << toString(state) << std::endl;
    shownState = state;
  }));
  std::string shownInstruction;
  subscriptions.push_back(verification->blinkInstruction().subscribe([&](const std::string& instruction) {
    // shownInstruction is updated in every state, so only an instruction that changes while in
    // blinkOnce is printed.
    if (verification->state().get() == UnlockState::blinkOnce && instruction != shownInstruction) {
      streams.out << "blink: " << instruction << std::endl;
    }
    shownInstruction = instruction;
  }));

  verification->start();
  // If start did not leave the model running, the loop is skipped and the result is judged at
  // once.
  if (verification->isRunning()) {
    session.loop->runUntil([&] { return verification->unlocked().get(); }, deadlineAfter(options.timeoutSeconds));
  }
  verification->stop();
  if (verification->unlocked().get()) {
    streams.out << "Verified." << std::endl;
    return success;
  }
  // The last state, any diagnostics and the timeout are gathered into one line on the error
  // stream.
  streams.err << "Not verified: last state " << toString(verification->state().get());
  if (const auto& diagnostics = verification->diagnostics().get()) streams.err << "; " << *diagnostics;
  streams.err << " (timeout " << options.timeoutSeconds << " s)" << std::endl;
  return failure;
}

int profile(std::span<const std::string> arguments, Streams streams) {
  if (wantsHelp(arguments)) {
    streams.out << profileUsage;
    return success;
  }
  // Anything but exactly the single argument delete is a usage error with exit code 2.
  if (arguments.size() != 1 || arguments.front() != "delete") {
    return reportUsageError(streams, arguments.empty() ? "profile needs a subcommand" : "unknown profile subcommand '" + arguments.front() + "'",
                      profileUsage);
  }
  // Default options suffice because no camera is opened for this command.
  auto session = openSession(SessionOptions{}, false, streams);
  if (!session) return failure;
  const auto removed = session->store->remove();
  if (removed) {
    streams.out << "Face profile deleted." << std::endl;
    return success;
  }
  // A missing profile is told apart from other keychain failures by comparing with the
  // itemNotFound status; both exit with failure.
  if (removed.error() == unexpectedStatus(keychain_status::itemNotFound)) {
    streams.err << "nivora-darodo: no face profile is stored.\n";
  } else {
    streams.err << "nivora-darodo: the face profile could not be deleted: " << removed.error().message() << "\n";
  }
  return failure;
}

}  // namespace

// The synopses are padded by hand so their descriptions line up in the usage text's command list.
std::vector<Command> sessionCommands() {
  return {
      {"enroll", "enroll [--camera SOURCE] [--timeout SECONDS]   enrol your face", enroll},
      {"verify", "verify [--camera SOURCE] [--timeout SECONDS]   run one face check", verify},
      {"profile", "profile delete                                 delete your face profile", profile},
  };
}

}  // namespace nivora::cli
