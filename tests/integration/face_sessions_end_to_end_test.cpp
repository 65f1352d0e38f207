// Enrolment and verification through the program's command line, with the real face engine and
// the camera fed recorded faces (photos and blink clips of real people, see the faces folder's
// README and ATTRIBUTION.md).
#include <gtest/gtest.h>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/videoio.hpp>

#include "tests/doubles/child_process.h"
#include "tests/doubles/faces.h"
#include "tests/doubles/temporary_directory.h"
#include "tests/integration/private_session_bus.h"

namespace nivora::testing {
namespace {

namespace fs = std::filesystem;

// exitCode stays -1 when the program has not exited within the wait that follows the end of its
// output.
struct Outcome {
  int exitCode = -1;
  std::string output;
};

// A recorded "camera": the photos, each shown for `framesEach` frames at 25 frames a second.
fs::path makeClip(const fs::path& file, const std::vector<fs::path>& photos, int framesEach) {
  // Opened lazily on the first photo, because the frame size is taken from that image.
  cv::VideoWriter writer;
  for (const auto& photo : photos) {
    const cv::Mat image = cv::imread(photo.string());
    if (image.empty()) throw std::runtime_error("cannot read " + photo.string());
    if (!writer.isOpened()) {
      // OpenCV's own MJPEG writer at 25 frames a second: two photos of 12 frames each make 24
      // frames, just under a second of video.
      writer.open(file.string(), cv::CAP_OPENCV_MJPEG, cv::VideoWriter::fourcc('M', 'J', 'P', 'G'), 25,
                  image.size());
    }
    for (int frame = 0; frame < framesEach; ++frame) writer.write(image);
  }
  // The writer closes the file when it leaves scope at return, so the caller gets a finished clip.
  return file;
}

class FaceSessionsEndToEnd : public ::testing::Test {
 protected:
  // Runs the program as the user of a fresh home folder, with no secret service unless a bus is
  // given: the profile then lives in the private file store.
  Outcome run(std::vector<std::string> arguments, const std::string& busAddress = "") {
    // The program's path becomes the first argument, ahead of the subcommand.
    arguments.insert(arguments.begin(), NIVORA_PROGRAM);
    ChildProcess::Options options;
    options.arguments = arguments;
    // Every run in one test shares the same fresh home under root, so a profile enrolled by one
    // run is seen by the next. The bus address names a path where nothing listens.
    options.environment = {
        {"HOME", (root.path() / "home").string()},
        {"XDG_DATA_HOME", (root.path() / "home" / "data").string()},
        {"XDG_CONFIG_HOME", (root.path() / "home" / "config").string()},
        {"XDG_CACHE_HOME", (root.path() / "home" / "cache").string()},
        {"TMPDIR", (root.path() / "home" / "tmp").string()},
        {"DBUS_SESSION_BUS_ADDRESS",
         busAddress.empty() ? "unix:path=" + (root.path() / "no-bus").string() : busAddress},
        {"NIVORA_CAMERA", ""},
    };
    options.captureStandardOutput = true;
    options.captureStandardError = true;
    ChildProcess program(options);
    Outcome outcome;
    // Reads output for up to three minutes, then allows ten seconds for the exit.
    outcome.output = program.readAll(std::chrono::minutes(3));
    outcome.exitCode = program.waitForExit(std::chrono::seconds(10)).value_or(-1);
    return outcome;
  }

  // Every file under the fresh home folder.
  std::vector<fs::path> filesInHome() const {
    std::vector<fs::path> files;
    const fs::path home = root.path() / "home";
    // A run that wrote nothing may leave no home folder at all.
    if (!fs::exists(home)) return files;
    for (const auto& entry : fs::recursive_directory_iterator(home)) {
      // Paths are made relative to home so tests can compare them with fixed relative paths.
      if (entry.is_regular_file()) files.push_back(fs::relative(entry.path(), home));
    }
    return files;
  }

  // Photos of the enrolled man from another recording than the blink clip.
  fs::path enrolmentClip() {
    const auto person = facesDirectory() / "grid_s2";
    // Two photos of 12 frames each.
    return makeClip(root.path() / "enrol.avi", {person / "open_pwij3p_f10.jpg", person / "open_pwij3p_f65.jpg"}, 12);
  }
  void enrol() {
    const auto outcome = run({"enroll", "--camera", enrolmentClip().string(), "--timeout", "60"});
    ASSERT_EQ(outcome.exitCode, 0) << outcome.output;
  }

  static fs::path blinkClip() { return facesDirectory() / "video" / "grid_s2_swwp2s.mpg"; }

  TemporaryDirectory root;
};

TEST_F(FaceSessionsEndToEnd, EnrolThenVerifyWithTheBlinkClipOfTheSamePerson) {
  const auto enrolment = run({"enroll", "--camera", enrolmentClip().string(), "--timeout", "60"});
  ASSERT_EQ(enrolment.exitCode, 0) << enrolment.output;
  // The enrolment clip must yield all five samples the program collects.
  EXPECT_NE(enrolment.output.find("sample 5 of 5"), std::string::npos) << enrolment.output;
  EXPECT_NE(enrolment.output.find("Face profile saved."), std::string::npos);
  // No image, no cache, nothing but the one keyring item.
  const auto files = filesInHome();
  // Exactly one regular file, inside the private store's keychain folder.
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files.front().parent_path(), fs::path("data/viv.ududuverozed.prototype/keychain"));

  const auto verification = run({"verify", "--camera", blinkClip().string(), "--timeout", "30"});
  EXPECT_EQ(verification.exitCode, 0) << verification.output;
  EXPECT_NE(verification.output.find("state: blinkOnce"), std::string::npos);
  EXPECT_NE(verification.output.find("Verified."), std::string::npos);

  // Deleting removes that file; a second delete exits 1 with its own message.
  EXPECT_EQ(run({"profile", "delete"}).exitCode, 0);
  EXPECT_TRUE(filesInHome().empty());
  const auto again = run({"profile", "delete"});
  EXPECT_EQ(again.exitCode, 1);
  EXPECT_NE(again.output.find("no face profile is stored"), std::string::npos);
}

TEST_F(FaceSessionsEndToEnd, AnotherPersonNeverUnlocks) {
  enrol();
  // A recording of another speaker, with a short eight-second limit because it is expected to
  // fail.
  const auto outcome =
      run({"verify", "--camera", (facesDirectory() / "video" / "grid_spkA_brbk7n.mpg").string(), "--timeout", "8"});
  EXPECT_EQ(outcome.exitCode, 1) << outcome.output;
  EXPECT_NE(outcome.output.find("state: notRecognized"), std::string::npos) << outcome.output;
  EXPECT_EQ(outcome.output.find("state: unlocked"), std::string::npos);
}

TEST_F(FaceSessionsEndToEnd, AStillPhotoOfTheEnrolledPersonNeverUnlocks) {
  enrol();
  // The enrolled man looking at the camera, never blinking.
  const auto still =
      makeClip(root.path() / "still.avi", {facesDirectory() / "video" / "grid_s2_swwp2s_frames" / "frame_05.jpg"}, 25);
  const auto outcome = run({"verify", "--camera", still.string(), "--timeout", "8"});
  EXPECT_EQ(outcome.exitCode, 1) << outcome.output;
  // The face is recognised, so the blink prompt appears, but unlocking never follows.
  EXPECT_NE(outcome.output.find("state: blinkOnce"), std::string::npos) << "recognised, then held at the blink";
  EXPECT_EQ(outcome.output.find("state: unlocked"), std::string::npos);
}

TEST_F(FaceSessionsEndToEnd, EnrolmentIntoTheKeyringWritesNothingToTheHomeFolder) {
  // A private session bus with a keyring on it. Passing bus.address() to run lets the program
  // reach that secret service instead of the file store.
  TemporaryDirectory services;
  PrivateSessionBus bus(services.path() / "bus");
  TestKeyring keyring(bus, services.path() / "keyring");
  ASSERT_TRUE(keyring.isReady());
  const auto enrolment = run({"enroll", "--camera", enrolmentClip().string(), "--timeout", "60"}, bus.address());
  ASSERT_EQ(enrolment.exitCode, 0) << enrolment.output;
  // Nothing is written under home; the keyring's own file appears under the services folder
  // instead.
  EXPECT_TRUE(filesInHome().empty());
  EXPECT_TRUE(fs::exists(services.path() / "keyring" / "data" / "keyrings" / "login.keyring"));
  const auto verification = run({"verify", "--camera", blinkClip().string(), "--timeout", "30"}, bus.address());
  EXPECT_EQ(verification.exitCode, 0) << verification.output;
}

TEST_F(FaceSessionsEndToEnd, ClearFailuresWithoutAProfileOrACamera) {
  struct Case {
    std::vector<std::string> arguments;
    int exitCode;
    std::string says;
  };
  // In these cases runtime failures exit 1 and command-line mistakes exit 2; none of the runs has
  // an enrolled profile.
  const Case cases[] = {
      {{"verify", "--camera", blinkClip().string()}, 1, "No enrolled face profile was found."},
      {{"verify", "--camera", (root.path() / "missing.mpg").string()}, 1, "no camera was found"},
      {{"enroll", "--camera"}, 2, "needs a value"},
      {{"verify", "--timeout", "soon"}, 2, "is not a number of seconds"},
      {{"profile", "forget"}, 2, "unknown profile subcommand"},
  };
  for (const auto& testCase : cases) {
    // Labels a failure by its first and last argument, such as "enroll --camera".
    SCOPED_TRACE(testCase.arguments.front() + " " + testCase.arguments.back());
    const auto outcome = run(testCase.arguments);
    EXPECT_EQ(outcome.exitCode, testCase.exitCode) << outcome.output;
    EXPECT_NE(outcome.output.find(testCase.says), std::string::npos) << outcome.output;
  }
}

}  // namespace
}  // namespace nivora::testing
