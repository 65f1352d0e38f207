/*
 * Builds the services of the gate screen's real model out of scripted parts: a camera whose frames
 * are delivered by hand, recognition that answers from a queue of faces and with fixed distances,
 * a profile store over testing::FakeKeychain, and an authentication that either refuses or asks
 * for a password. The constructor picks what each scene needs, such as whether a profile is saved
 * and whether authentication refuses. play then drives the model into the scene by delivering
 * frames, starting authentication or typing keys. Finally it pumps the Qt event loop so that
 * replies queued on the GUI main queue reach the screen.
 */
#include "ui/tools/gate_screen_states.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QKeyEvent>
#include <deque>
#include <map>

#include "camera/frame_handler_slot.h"
#include "recognition/feature_print_service.h"
#include "support/serial_queue.h"
#include "ui/support/qml_services.h"
#include "tests/doubles/fake_keychain.h"

namespace nivora::ui::tools {

namespace {

// A camera whose frames the scene sends.
class ScriptedCamera final : public CameraControl {
 public:
  bool hasFrameHandler() const override { return slot.isInstalled(); }
  void setFrameHandler(FrameHandler handler) override { slot.install(std::move(handler)); }
  void removeFrameHandler() override { slot.remove(); }
  // Starting and stopping do nothing, because frames come only from play through slot.
  void requestAndStart() override {}
  void stop() override {}
  FrameHandlerSlot slot;
};

// Analysis and comparisons that answer at once with what the scene gives.
class ScriptedRecognition final : public FaceAnalysis, public FeaturePrinting {
 public:
  void analyze(const CameraFrame&, std::function<void(AnalyzedFace)> completion) override {
    // When no scripted face is left, completion is never called, so that frame gets no answer.
    if (faces.empty()) return;
    auto face = std::move(faces.front());
    faces.pop_front();
    completion(std::move(face));
  }
  void makeFeaturePrintAsync(Image, FeaturePrintCompletion completion) override {
    completion(std::unexpected(make_error_code(FaceEngineErrc::descriptionFailed)));
  }
  void distancesAsync(Image, std::vector<FeaturePrint>, DistancesCompletion completion) override {
    // Always five distances, the same count as the prints the constructor saves, whatever prints
    // are passed in.
    completion(std::vector<float>{4, 5, 6, 20, 24});
  }
  std::deque<AnalyzedFace> faces;
};

// Only what reading a stored profile needs: its descriptor length.
class ProfileEngine final : public FaceEngine {
 public:
  std::expected<std::vector<FaceObservation>, std::error_code> detectFaces(const Image&) override {
    return std::unexpected(make_error_code(FaceEngineErrc::detectionFailed));
  }
  std::expected<FaceLandmarks, std::error_code> landmarks(const Image&, const Rect&) override {
    return std::unexpected(make_error_code(FaceEngineErrc::landmarksFailed));
  }
  std::optional<Image> crop(const Image&, const Rect&) override { return std::nullopt; }
  std::optional<Image> render(const Image&, const Rect&, int, int) override { return std::nullopt; }
  std::expected<std::vector<float>, std::error_code> describe(const Image&, const Rect&) override {
    return std::unexpected(make_error_code(FaceEngineErrc::descriptionFailed));
  }
  std::expected<float, std::error_code> distance(std::span<const float>, std::span<const float>) override {
    return std::unexpected(make_error_code(FaceEngineErrc::incompatibleDescriptors));
  }
  // Matches the three values of each print that the constructor saves, so the store can read the
  // profile back.
  std::size_t descriptorLength() const override { return 3; }
};

// The system's authentication as the scene wants it: it asks for the password in the panel's
// field and waits, or refuses at once.
class ScriptedAuthentication final : public SystemAuthentication {
 public:
  explicit ScriptedAuthentication(bool refuses) : refuses_(refuses) {}
  std::shared_ptr<AuthenticationContext> makeContext() override {
    class Context final : public AuthenticationContext {
     public:
      explicit Context(bool refuses) : refuses_(refuses) {}
      void setLocalizedCancelTitle(std::string title) override { cancelTitle_ = std::move(title); }
      void setPasswordPrompter(std::shared_ptr<PasswordPrompter> prompter) override { prompter_ = std::move(prompter); }
      void evaluatePolicy(AuthenticationPolicy, std::string reason, AuthenticationReply reply) override {
        // refuses_ is true only for the authenticationError scene, which gets an immediate
        // authenticationFailed reply.
        if (refuses_) {
          reply(std::unexpected(AuthenticationError::from(AuthenticationErrc::authenticationFailed)));
          return;
        }
        // The reply is never called: the prompt stays open in the panel's field, and whatever
        // answer it gets is dropped.
        prompter_->ask({std::move(reason), "Password: ", cancelTitle_, false}, [](std::optional<SecretText>) {});
      }
      void invalidate() override {}

     private:
      bool refuses_;
      std::string cancelTitle_;
      std::shared_ptr<PasswordPrompter> prompter_;
    };
    return std::make_shared<Context>(refuses_);
  }

 private:
  bool refuses_;
};

// A usable face has valid guidance, a 2x2 grey image whose 12 bytes give 3 per pixel, the given
// eye value and a box that covers the whole image.
AnalyzedFace usable(double eyes) {
  return AnalyzedFace{FaceGuidance::valid, Image(2, 2, std::vector<std::uint8_t>(12, 128)), eyes, Rect{0, 0, 2, 2}};
}

// Five rounds of up to 20 ms each let queued tasks, and the tasks those tasks post in turn, run
// before returning.
void runEvents() {
  for (int turn = 0; turn < 5; ++turn) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

}  // namespace

struct GateScreenStates::Parts {
  std::shared_ptr<ScriptedCamera> camera = std::make_shared<ScriptedCamera>();
  std::shared_ptr<ScriptedRecognition> recognition = std::make_shared<ScriptedRecognition>();
  std::shared_ptr<testing::FakeKeychain> keychain = std::make_shared<testing::FakeKeychain>();
};

GateScreenStates::GateScreenStates(Scene scene) : scene_(scene), parts_(std::make_shared<Parts>()) {
  // Using the shared GUI main queue means the model's queued work runs in the event loop that
  // runEvents and the renderer pump.
  auto mainQueue = guiMainQueue();
  auto archiver = std::make_shared<FeaturePrintService>(
      std::make_shared<ProfileEngine>(), std::make_shared<ThreadSerialQueue>(FeaturePrintService::queueLabel), mainQueue);
  auto store = std::make_shared<FaceProfileStore>(FaceProfileStore::defaultService, FaceProfileStore::defaultAccount,
                                                  archiver, parts_->keychain);
  // Every scene except notRecognized starts with five saved prints; in notRecognized nothing is
  // saved.
  if (scene != Scene::notRecognized) (void)store->save(std::vector<FeaturePrint>(5, FeaturePrint({0.1f, 0.2f, 0.3f})));
  // The recognition factory ignores its Duration and returns the same scripted recognition each
  // time, so frames and answers share one queue of faces.
  services_ = AppUnlockGateServices{parts_->camera,
                                    store,
                                    parts_->recognition,
                                    [recognition = parts_->recognition](Duration) { return recognition; },
                                    std::make_shared<ScriptedAuthentication>(scene == Scene::authenticationError),
                                    nullptr,
                                    mainQueue,
                                    std::make_shared<SystemClock>()};
}

GateScreenStates::~GateScreenStates() = default;

GateScreenContent GateScreenStates::content() const {
  GateScreenContent content;
  content.applicationName = "Terminal";
  content.applicationIcon = ApplicationIcon{"utilities-terminal"};
  content.onAuthenticated = [] {};
  content.onLeave = [] {};
  return content;
}

void GateScreenStates::play(QQuickView& view, const std::shared_ptr<AppUnlockGateViewModel>& model) {
  // Every scene starts with didAppear; lookingForFace and notRecognized then only pump events.
  model->didAppear();
  // Each value queues its face before the frame is delivered, so that analyze finds it when the
  // frame reaches it.
  const auto sendFrames = [&](std::initializer_list<double> eyes) {
    for (const double value : eyes) {
      parts_->recognition->faces.push_back(usable(value));
      parts_->camera->slot.deliver(CameraFrame{Image(2, 2, std::vector<std::uint8_t>(12, 128)), {}});
    }
  };
  switch (scene_) {
    case Scene::lookingForFace:
    case Scene::notRecognized:
      break;
    case Scene::blink:
      // Three matches, then the eyes seen open: the user is asked to close them.
      sendFrames({0.3, 0.3, 0.3, 0.3, 0.3});
      break;
    case Scene::passwordField:
    case Scene::authenticationError:
      // Events are pumped between the call and the typing so the screen can show the password
      // field before any key arrives.
      model->authenticateWithSystem();
      runEvents();
      if (scene_ == Scene::passwordField) {
        for (const char* character : {"s", "e", "c", "r", "e", "t", "!"}) {
          // Each event carries Key_S whatever the character; the text is what the field receives,
          // so together the keys spell secret!.
          QKeyEvent press(QEvent::KeyPress, Qt::Key_S, Qt::NoModifier, QString::fromLatin1(character));
          QCoreApplication::sendEvent(&view, &press);
        }
      }
      break;
  }
  // A final pump lets each scene's queued work reach the screen before the picture is taken.
  runEvents();
}

}  // namespace nivora::ui::tools
