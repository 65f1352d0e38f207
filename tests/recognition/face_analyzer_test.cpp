/*
 * Checks FaceAnalyzer, which takes camera frames, drops those arriving too soon, runs the fake
 * face engine on a serial work queue and hands each answer back on the main queue. The fixture
 * builds the analyzer with a 0.1 s interval on a fake clock. analyzeOne runs both manual queues in
 * turn, so a frame's answer, if any, is there when it returns. The tests cover the throttle,
 * answer order and queue, frames left behind by a destroyed analyzer, the order of the guidance
 * rules, the padded crop and the eye openness value.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "recognition/face_analyzer.h"
#include "tests/doubles/fake_clock.h"
#include "tests/doubles/fake_face_engine.h"
#include "tests/doubles/manual_main_queue.h"
#include "tests/doubles/manual_serial_queue.h"

namespace nivora {
namespace {

using testing::blankImage;
using testing::faceAt;
using testing::FakeClock;
using testing::FakeFaceEngine;
using testing::ManualMainQueue;
using testing::ManualSerialQueue;

class FaceAnalyzerTest : public ::testing::Test {
 protected:
  std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
  std::shared_ptr<ManualMainQueue> mainQueue = std::make_shared<ManualMainQueue>(clock);
  std::shared_ptr<ManualSerialQueue> queue = std::make_shared<ManualSerialQueue>();
  std::shared_ptr<FakeFaceEngine> engine = std::make_shared<FakeFaceEngine>();
  // The first argument is the throttle interval that the timeline test measures against.
  std::shared_ptr<FaceAnalyzer> analyzer =
      std::make_shared<FaceAnalyzer>(seconds(0.1), engine, clock, queue, mainQueue);
  // Collects every answer in arrival order; analyzeOne clears it, while submit only appends.
  std::vector<AnalyzedFace> answers;

  // The default image is 400 x 200; passing nullopt sends a frame with no image.
  void submit(std::optional<Image> image = blankImage(400, 200)) {
    analyzer->analyze(CameraFrame{std::move(image), clock->now()},
                      [this](AnalyzedFace face) { answers.push_back(std::move(face)); });
  }
  // One frame through the analyzer's queue and the main queue; its answer, if any.
  std::optional<AnalyzedFace> analyzeOne(std::optional<Image> image = blankImage(400, 200)) {
    answers.clear();
    submit(std::move(image));
    // The work queue runs first because that is where the answer is made; it reaches the callback
    // only through the main queue.
    queue->runUntilIdle();
    mainQueue->runUntilIdle();
    EXPECT_LE(answers.size(), 1u);
    if (answers.empty()) return std::nullopt;
    return answers.front();
  }
};

TEST_F(FaceAnalyzerTest, ThrottleMeasuresFromTheStartOfTheLastAnalysedFrame) {
  struct Frame {
    double at;
    bool hasImage;
    bool answered;
  };
  // The interval counts from the last frame that was analysed, whether or not it had an image.
  // Rejected frames do not move it: 0.15 is compared with 0.10, so 0.25 passes. The imageless
  // frame at 0.40 still sets the mark, so 0.45 is too soon and 0.50 passes.
  const std::vector<Frame> timeline{
      {0.00, true, true},    // the first frame always passes
      {0.05, true, false},   // too soon
      {0.10, true, true},    // exactly the interval passes
      {0.15, true, false},
      {0.25, true, true},
      {0.40, false, false},  // no image: no answer, but it took the slot
      {0.45, true, false},
      {0.50, true, true},
  };
  for (const auto& frame : timeline) {
    clock->set(FakeClock::at(frame.at));
    auto answer = analyzeOne(frame.hasImage ? std::optional<Image>(blankImage(40, 20)) : std::nullopt);
    EXPECT_EQ(answer.has_value(), frame.answered) << "frame at " << frame.at;
  }
}

TEST_F(FaceAnalyzerTest, AnswersOnlyOnTheMainQueueAndInFrameOrder) {
  engine->detectResult = std::vector<FaceObservation>{};
  submit();
  queue->runUntilIdle();
  // The second frame comes a full interval later, so the throttle lets both through.
  clock->advance(seconds(0.1));
  engine->detectResult = std::vector<FaceObservation>{faceAt(0.1, 0.1, 0.2, 0.2), faceAt(0.6, 0.1, 0.2, 0.2)};
  submit();
  queue->runUntilIdle();
  // Both frames are done, but nothing answers until the main queue runs.
  EXPECT_TRUE(answers.empty());
  mainQueue->runUntilIdle();
  ASSERT_EQ(answers.size(), 2u);
  EXPECT_EQ(answers[0].guidance, FaceGuidance::noFace);
  EXPECT_EQ(answers[1].guidance, FaceGuidance::multipleFaces);
}

TEST_F(FaceAnalyzerTest, FramesQueuedForAGoneAnalyzerGetNoAnswer) {
  submit();
  // The analyzer is destroyed while its frame still waits on the work queue; the queued work must
  // neither call the engine nor answer.
  analyzer.reset();
  queue->runUntilIdle();
  mainQueue->runUntilIdle();
  EXPECT_TRUE(answers.empty());
  EXPECT_TRUE(engine->calls.empty());
}

TEST_F(FaceAnalyzerTest, ClassifiesInRuleOrder) {
  using Faces = std::vector<FaceObservation>;
  struct Case {
    std::string name;
    std::expected<Faces, std::error_code> detected;
    bool cropFails;
    FaceGuidance expected;
  };
  const std::error_code failure = make_error_code(FaceEngineErrc::detectionFailed);
  // Boxes are normalised x, y, width, height. Rules apply in this order: a detection error gives
  // poorQuality, then zero faces, then more than one face of any size, then width or height under
  // 0.07, then a centre 0.42 or more from the middle, then a failed crop. For example, 0.87 + 0.1
  // / 2 puts the centre 0.42 from 0.5, but 0.8699 is just inside.
  const std::vector<Case> cases{
      {"no face", Faces{}, false, FaceGuidance::noFace},
      {"two faces, one tiny and off centre", Faces{faceAt(0.3, 0.3, 0.3, 0.3), faceAt(0.97, 0.97, 0.01, 0.01)}, false,
       FaceGuidance::multipleFaces},
      {"exactly 0.07 wide and high", Faces{faceAt(0.465, 0.465, 0.07, 0.07)}, false, FaceGuidance::valid},
      {"narrower than 0.07", Faces{faceAt(0.465, 0.4, 0.0699, 0.2)}, false, FaceGuidance::tooSmall},
      {"lower than 0.07", Faces{faceAt(0.4, 0.465, 0.2, 0.0699)}, false, FaceGuidance::tooSmall},
      {"too small wins over off centre", Faces{faceAt(0.95, 0.5, 0.05, 0.05)}, false, FaceGuidance::tooSmall},
      {"centre 0.42 right of the middle", Faces{faceAt(0.87, 0.4, 0.1, 0.2)}, false, FaceGuidance::offCenter},
      {"centre 0.42 above the middle", Faces{faceAt(0.4, -0.02, 0.2, 0.2)}, false, FaceGuidance::offCenter},
      {"centre just inside 0.42", Faces{faceAt(0.8699, 0.4, 0.1, 0.2)}, false, FaceGuidance::valid},
      {"detection failed", std::unexpected(failure), false, FaceGuidance::poorQuality},
      {"crop could not be made", Faces{faceAt(0.3, 0.3, 0.3, 0.3)}, true, FaceGuidance::poorQuality},
  };
  for (const auto& c : cases) {
    engine->detectResult = c.detected;
    engine->cropFails = c.cropFails;
    engine->calls.clear();
    // A full second per case keeps the throttle from dropping any frame.
    clock->advance(seconds(1));
    auto answer = analyzeOne();
    ASSERT_TRUE(answer) << c.name;
    EXPECT_EQ(answer->guidance, c.expected) << c.name;
    EXPECT_EQ(answer->crop.has_value(), c.expected == FaceGuidance::valid) << c.name;
    if (c.expected != FaceGuidance::valid) {
      EXPECT_FALSE(answer->eyeOpenness) << c.name;
    }

    // Landmarks are requested for any single detected face, even one later rejected as too small
    // or off centre. The crop is only attempted once the size and centre checks pass.
    const bool oneFace = c.detected && c.detected->size() == 1;
    EXPECT_EQ(std::count(engine->calls.begin(), engine->calls.end(), "landmarks"), oneFace ? 1 : 0) << c.name;
    const bool cropped = c.expected == FaceGuidance::valid || c.cropFails;
    EXPECT_EQ(std::count(engine->calls.begin(), engine->calls.end(), "crop"), cropped ? 1 : 0) << c.name;
    EXPECT_EQ(answer->faceBox.has_value(), oneFace) << c.name;
  }
}

TEST_F(FaceAnalyzerTest, CropIsTheBoxPaddedBy18PercentClippedToTheFrameAndRoundedOutward) {
  struct Case {
    std::string name;
    Rect box;  // normalised
    Rect crop;
  };
  // Frame 400 x 200.
  const std::vector<Case> cases{
      {"centred", {0.25, 0.25, 0.5, 0.5}, {64, 32, 272, 136}},
      {"fractional edges round outward", {0.3, 0.3, 0.2, 0.2}, {105, 52, 110, 56}},
      {"touching the left edge: clipped, not padded", {0.0, 0.3, 0.3, 0.4}, {0, 45, 142, 110}},
      {"touching the bottom edge", {0.4, 0.6, 0.2, 0.4}, {145, 105, 110, 95}},
  };
  for (const auto& c : cases) {
    engine->detectResult = std::vector<FaceObservation>{faceAt(c.box.x, c.box.y, c.box.width, c.box.height)};
    engine->cropRects.clear();
    clock->advance(seconds(1));
    auto answer = analyzeOne(blankImage(400, 200));
    ASSERT_TRUE(answer);
    ASSERT_EQ(engine->cropRects.size(), 1u) << c.name;
    EXPECT_EQ(engine->cropRects.front(), c.crop) << c.name;
    // The static helper must give the same rectangle the analyzer handed to the engine.
    EXPECT_EQ(FaceAnalyzer::paddedRect(c.box, 400, 200), c.crop) << c.name;
  }
}

TEST_F(FaceAnalyzerTest, EyeOpennessIsTheMeanRatioOfBothEyesOrAbsent) {
  const std::vector<Point> wide{{0.2, 0.30}, {0.3, 0.28}, {0.4, 0.30}, {0.3, 0.33}};    // 0.05 / 0.2
  const std::vector<Point> round{{0.6, 0.30}, {0.7, 0.23}, {0.8, 0.30}, {0.7, 0.37}};  // 0.14 / 0.2
  const std::vector<Point> threePoints{{0.2, 0.3}, {0.3, 0.25}, {0.4, 0.3}};
  const std::vector<Point> noWidth{{0.3, 0.2}, {0.3, 0.25}, {0.3, 0.3}, {0.3, 0.35}};
  struct Case {
    std::string name;
    std::expected<FaceLandmarks, std::error_code> landmarks;
    std::optional<double> expected;
  };
  // Each eye's openness is its height over its width, 0.25 and 0.7 here, and the answer is their
  // mean. Three points, zero width or failed landmarks give no value, yet the face still counts as
  // valid and is still cropped.
  const std::vector<Case> cases{
      {"both eyes", FaceLandmarks{wide, round}, (0.25 + 0.7) / 2},
      {"three points", FaceLandmarks{threePoints, round}, std::nullopt},
      {"all points at one x", FaceLandmarks{wide, noWidth}, std::nullopt},
      {"landmarks failed", std::unexpected(make_error_code(FaceEngineErrc::landmarksFailed)), std::nullopt},
  };
  // One central, large face makes every case valid, so only the landmarks change between cases.
  engine->detectResult = std::vector<FaceObservation>{faceAt(0.3, 0.3, 0.4, 0.4)};
  for (const auto& c : cases) {
    engine->landmarksResult = c.landmarks;
    clock->advance(seconds(1));
    auto answer = analyzeOne();
    ASSERT_TRUE(answer) << c.name;
    EXPECT_EQ(answer->guidance, FaceGuidance::valid) << c.name;
    EXPECT_TRUE(answer->crop) << c.name;
    ASSERT_EQ(answer->eyeOpenness.has_value(), c.expected.has_value()) << c.name;
    if (c.expected) {
      EXPECT_NEAR(*answer->eyeOpenness, *c.expected, 1e-9) << c.name;
    }
  }
}

}  // namespace
}  // namespace nivora
