/*
 * Tests the enrollment session by scripting camera frames, feature-print answers and clock steps.
 * Each test starts the session and plays events that deliver analysed frames and answer pending
 * feature-print requests. It then checks the session's published sample count, capture flag, error
 * message, guidance, pose instructions and completion, along with what the camera and keychain
 * saw.
 */
#include "enrollment/enrollment_view_model.h"

#include <gtest/gtest.h>

#include "tests/doubles/session_fixture.h"

namespace nivora::testing {
namespace {

class EnrollmentTest : public SessionFixture {
 protected:
  void SetUp() override {
    // The table test calls this again after replacing the doubles, so every case gets a fresh
    // session bound to the new ones.
    session = EnrollmentViewModel::create(camera, store, printing, analyzerFactory(), clock);
  }
  // Runs a script of events, one character each:
  //   v  a usable frame          p  a poor-quality frame     c  a valid verdict without a crop
  //   +  0.3 s pass              r  the pending feature print arrives   f  it fails
  //   s  stop                    S  start
  void play(const std::string& script) {
    // Frame events deliver a frame and answer its analysis at once; feature-print events answer
    // the oldest pending request and need one to exist.
    for (const char event : script) {
      switch (event) {
        case 'v': frame(usable()); break;
        case 'p': frame(unusable(FaceGuidance::poorQuality)); break;
        case 'c': frame(AnalyzedFace{FaceGuidance::valid, std::nullopt, 0.3, {}}); break;
        // Three steps make the 0.9 s wait between samples that the capture cases check.
        case '+': clock->advance(seconds(0.3)); break;
        case 'r': printing->answerFeaturePrint(FeaturePrint({1, 2, 3})); break;
        case 'f': printing->answerFeaturePrint(std::unexpected(std::make_error_code(std::errc::io_error))); break;
        case 's': session->stop(); break;
        case 'S': session->start(); break;
        // Spaces only group events for readability.
        case ' ': break;
        default: FAIL() << "unknown event " << event;
      }
    }
  }

  std::shared_ptr<EnrollmentViewModel> session;
};

TEST_F(EnrollmentTest, CaptureRule) {
  struct Case {
    std::string name;
    std::string script;  // runs after start()
    int requests;        // feature prints asked for (answered or pending)
    int samples;
  };
  // To read a case, take "vvvr vvv ++ v": three frames take a sample, which then arrives; the next
  // four frames come only 0.6 s later, so nothing more is asked for. That gives one request and
  // one sample.
  const Case cases[] = {
      {"three usable frames take a sample", "vvv", 1, 0},
      {"an unusable frame restarts the count", "vvpv", 0, 0},
      {"three more after the restart", "vvpvvv", 1, 0},
      {"a valid verdict without a crop is unusable", "vvcv", 0, 0},
      {"no second request while one is pending", "vvvvvvvvv", 1, 0},
      {"the next sample waits 0.9 s after the last one arrived", "vvvr vvv ++ v", 1, 1},
      {"and is taken by the first usable frame once they have passed", "vvvr vvv +++ v", 2, 1},
      {"a result after stop is dropped", "vvv s S r", 1, 0},
      {"a failed feature print adds nothing and capturing goes on", "vvvf vvv", 2, 0},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    // Fresh printing and analyzer doubles drop the queues left by the previous case; the clock,
    // camera, keychain and store are shared across cases.
    printing = std::make_shared<FakeFeaturePrinting>();
    analyzer = std::make_shared<FakeAnalysis>();
    SetUp();
    session->start();
    int answered = 0;
    // Answered requests leave the queue, so they are counted from the script and added back; "vvvf
    // vvv" leaves one pending and one answered, making 2.
    for (const char event : testCase.script) answered += (event == 'r' || event == 'f') ? 1 : 0;
    play(testCase.script);
    EXPECT_EQ(printing->featurePrintRequestCount() + answered, testCase.requests);
    EXPECT_EQ(session->sampleCount().get(), testCase.samples);
  }
}

TEST_F(EnrollmentTest, FailureMessageAndPendingFlag) {
  session->start();
  play("vvv");
  EXPECT_TRUE(session->isCapturingSample().get());
  play("f");
  EXPECT_FALSE(session->isCapturingSample().get());
  EXPECT_EQ(session->errorMessage().get(),
            "This camera frame could not form a local face representation. Move a little closer, hold still, then "
            "try again.");
  EXPECT_EQ(camera->stopCount, 0) << "the camera stays on";
  play("vvvr");
  EXPECT_EQ(session->sampleCount().get(), 1);
  EXPECT_TRUE(session->errorMessage().get()) << "the session never clears the message itself";
  session->clearErrorMessage();
  EXPECT_FALSE(session->errorMessage().get());
}

TEST_F(EnrollmentTest, FiveSamplesStopTheCameraThenSaveTheProfile) {
  // The analyzer factory is already called while the session is created in SetUp, with a 200 ms
  // interval.
  EXPECT_EQ(analyzerIntervals, std::vector<Duration>{std::chrono::milliseconds(200)});
  std::vector<std::string> events;
  // Records the camera stop count and the number of keychain calls at the moment completion is
  // published, showing that both happened before completion.
  auto completion = session->isComplete().subscribe([&](const bool& value) {
    events.push_back("complete=" + std::to_string(value) + " stops=" + std::to_string(camera->stopCount) +
                     " writes=" + std::to_string(keychain->calls.size()));
  });
  std::vector<int> flashes;
  auto flash = session->captureEvent().subscribe([&](const int& event) { flashes.push_back(event); });
  session->start();
  EXPECT_EQ(session->poseInstruction(), "Look straight at the camera");
  // Each round waits 0.9 s after the sample arrives, so the next three frames can take a new one.
  for (int sample = 0; sample < 5; ++sample) play("vvvr +++");

  EXPECT_EQ(session->sampleCount().get(), 5);
  EXPECT_EQ(flashes, (std::vector<int>{1, 2, 3, 4, 5}));
  EXPECT_TRUE(session->isComplete().get());
  // Exactly one event: completion is published once, after one camera stop and two keychain calls.
  EXPECT_EQ(events, std::vector<std::string>{"complete=1 stops=1 writes=2"});
  EXPECT_FALSE(camera->hasFrameHandler());
  EXPECT_EQ(session->poseInstruction(), "One final straight-ahead sample");
  const auto stored = store->load();
  ASSERT_TRUE(stored && *stored);
  EXPECT_EQ((*stored)->size(), 5u);

  session->start();  // complete: nothing starts
  EXPECT_EQ(camera->startCount, 1);
  EXPECT_FALSE(camera->hasFrameHandler());
}

TEST_F(EnrollmentTest, AFailedSaveEndsWithTheStoreDescriptionAndNotComplete) {
  // Forcing add on the data protection store makes the profile save fail after all five samples.
  keychain->dataProtection.forced = {{"add", keychain_status::interactionNotAllowed}};
  session->start();
  for (int sample = 0; sample < 5; ++sample) play("vvvr +++");
  EXPECT_FALSE(session->isComplete().get());
  EXPECT_EQ(session->errorMessage().get(),
            "Face samples were captured, but the profile could not be saved securely. No password was requested. The "
            "keyring is locked, and unlocking it was not allowed. (-25308)");
  EXPECT_EQ(camera->stopCount, 1);
  session->start();  // five samples held: a new enrolment needs a new session
  EXPECT_EQ(camera->startCount, 1);
}

TEST_F(EnrollmentTest, GuidanceIsPublishedForTheCurrentRunOnly) {
  session->start();
  play("p");
  EXPECT_EQ(session->guidance().get(), FaceGuidance::poorQuality);
  // This frame is still being analysed when stop runs, so its answer belongs to a finished run and
  // must leave guidance unchanged.
  camera->slot.deliver(CameraFrame{});  // analysed after the run ended
  session->stop();
  analyzer->answer(usable());
  EXPECT_EQ(session->guidance().get(), FaceGuidance::poorQuality);
}

TEST_F(EnrollmentTest, PoseInstructionsFollowTheSampleCount) {
  const std::vector<std::string> expected{"Look straight at the camera", "Turn slightly to your left",
                                          "Turn slightly to your right", "Look forward with a relaxed expression",
                                          "One final straight-ahead sample"};
  session->start();
  for (int sample = 0; sample < 5; ++sample) {
    EXPECT_EQ(session->poseInstruction(), expected[sample]);
    play("vvvr +++");
  }
}

TEST_F(EnrollmentTest, AReleasedSessionLeavesItsCallbacksHarmless) {
  session->start();
  play("vvv");
  // Leaves one analysis and one feature print pending when the session is released, so both
  // answers arrive after it is gone.
  camera->slot.deliver(CameraFrame{});
  session.reset();
  analyzer->answer(usable());
  printing->answerFeaturePrint(FeaturePrint({1, 2, 3}));
  // The frame handler is still installed after release, yet the frame it receives reaches no
  // analyzer, as the next check shows.
  EXPECT_TRUE(camera->slot.deliver(CameraFrame{}));
  EXPECT_TRUE(analyzer->pending.empty()) << "a frame after the session is gone reaches no analyzer";
}

}  // namespace
}  // namespace nivora::testing
