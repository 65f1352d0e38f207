// Recognition on real faces: the analyzer, the feature-print service and the blink detector with
// the real dlib engine, on the photos and clip frames of the shared face folder (see its README and
// ATTRIBUTION.md: CC BY 4.0, webmorphR.stim and the GRID corpus).
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "recognition/face_analyzer.h"
#include "recognition/feature_print_service.h"
#include "recognition/liveness_calibration.h"
#include "recognition/match_policy.h"
#include "tests/doubles/fake_clock.h"
#include "tests/doubles/manual_main_queue.h"
#include "tests/doubles/manual_serial_queue.h"
#include "tests/integration/real_faces.h"

namespace nivora {
namespace {

using testing::facePhoto;
using testing::FakeClock;
using testing::ManualMainQueue;
using testing::ManualSerialQueue;
using testing::realEngine;

class RealFacesTest : public ::testing::Test {
 public:
  std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
  std::shared_ptr<ManualMainQueue> mainQueue = std::make_shared<ManualMainQueue>(clock);
  std::shared_ptr<ManualSerialQueue> analysisQueue = std::make_shared<ManualSerialQueue>();
  std::shared_ptr<ManualSerialQueue> printQueue = std::make_shared<ManualSerialQueue>();
  std::shared_ptr<FaceEngine> engine = realEngine();
  // Interval 0.1 s, as the verification session uses.
  std::shared_ptr<FaceAnalyzer> analyzer =
      std::make_shared<FaceAnalyzer>(seconds(0.1), engine, clock, analysisQueue, mainQueue);
  std::shared_ptr<FeaturePrintService> service = std::make_shared<FeaturePrintService>(engine, printQueue, mainQueue);

  // One frame through the analyzer at the clock's current time.
  std::optional<AnalyzedFace> analyze(const Image& image) {
    std::optional<AnalyzedFace> answer;
    analyzer->analyze(CameraFrame{image, clock->now()}, [&](AnalyzedFace face) { answer = std::move(face); });
    analysisQueue->runUntilIdle();
    mainQueue->runUntilIdle();
    return answer;
  }

  // A frame analysed well after the last one, so that it is never throttled.
  AnalyzedFace analyzeStill(const Image& image) {
    clock->advance(seconds(1));
    auto answer = analyze(image);
    if (!answer) throw std::runtime_error("the analyzer gave no answer");
    return *answer;
  }

  FeaturePrint printOf(const std::string& photo) {
    const auto face = analyzeStill(facePhoto(photo));
    EXPECT_EQ(face.guidance, FaceGuidance::valid) << photo;
    if (!face.crop) throw std::runtime_error(photo + ": no usable face");
    std::optional<std::expected<FeaturePrint, std::error_code>> answer;
    service->makeFeaturePrintAsync(*face.crop, [&](auto result) { answer = std::move(result); });
    printQueue->runUntilIdle();
    mainQueue->runUntilIdle();
    if (!answer || !*answer) throw std::runtime_error(photo + ": no feature print");
    return **answer;
  }

  std::vector<float> distances(const FeaturePrint& probe, const std::vector<FeaturePrint>& enrolled) {
    std::vector<float> values;
    for (const auto& print : enrolled) values.push_back(*service->distance(probe, print));
    return values;
  }
};

TEST_F(RealFacesTest, SamePersonScoresBelowTheThresholdAndDifferentPeopleAbove) {
  struct Person {
    std::string name;
    std::vector<std::string> enrolled;  // five photos, where the person has more than five
    std::vector<std::string> probes;
  };
  const std::vector<Person> people{
      {"lisa",
       {"lisa/lisa1.jpg", "lisa/lisa2.jpg", "lisa/lisa3.jpg", "lisa/lisa4.jpg", "lisa/zoom_15cm.jpg"},
       {"lisa/zoom_30cm.jpg", "lisa/zoom_45cm.jpg", "lisa/zoom_60cm.jpg"}},
      {"grid_s2",
       {"grid_s2/open_pwij3p_f10.jpg", "grid_s2/open_pwij3p_f65.jpg", "grid_s2/open_swwp2s_f05.jpg",
        "grid_s2/open_swwp2s_f20.jpg", "grid_s2/open_swwp2s_f38.jpg"},
       {"grid_s2/open_swwp2s_f60.jpg", "grid_s2/closed_pwij3p_f35.jpg", "grid_s2/closed_swwp2s_f28.jpg",
        "grid_s2/closed_swwp2s_f44.jpg"}},
      {"grid_s1",
       {"grid_s1/open_bbaf2n_f05.jpg", "grid_s1/open_bbaf2n_f20.jpg", "grid_s1/open_bbaf2n_f35.jpg",
        "grid_s1/open_bbaf2n_f70.jpg", "grid_s1/closed_bbaf2n_f44.jpg"},
       {"grid_s1/closed_bbaf2n_f52.jpg"}},
      {"grid_spkA",
       {"grid_spkA/open_brbk7n_f05.jpg", "grid_spkA/open_brbk7n_f15.jpg", "grid_spkA/open_brbk7n_f40.jpg",
        "grid_spkA/open_brbk7n_f60.jpg", "grid_spkA/closed_brbk7n_f21.jpg"},
       {"grid_spkA/closed_brbk7n_f22.jpg"}},
  };
  // People with two photos each: compared by plain distances.
  const std::vector<std::string> pairs{"london_004", "london_006", "london_025", "london_030", "london_042"};

  std::map<std::string, std::vector<FeaturePrint>> enrolled;
  std::vector<std::pair<std::string, FeaturePrint>> probes;  // identity, print
  for (const auto& person : people) {
    for (const auto& photo : person.enrolled) enrolled[person.name].push_back(printOf(photo));
    for (const auto& photo : person.probes) probes.emplace_back(person.name, printOf(photo));
  }
  for (const auto& name : pairs) {
    probes.emplace_back(name, printOf(name + "/neutral.jpg"));
    probes.emplace_back(name, printOf(name + "/smiling.jpg"));
  }

  const MatchPolicy policy;
  // Every probe against every five-print profile, by the match rule.
  for (const auto& [identity, probe] : probes) {
    for (const auto& [owner, prints] : enrolled) {
      const auto values = distances(probe, prints);
      const float aggregate = *policy.aggregate(values);
      if (identity == owner) {
        EXPECT_LT(aggregate, 12.0f) << identity << " against its own profile";
      } else {
        EXPECT_GT(aggregate, 12.0f) << identity << " against the profile of " << owner;
      }
      EXPECT_EQ(policy.matches(values), identity == owner) << identity << " / " << owner;
    }
  }
  // Plain distances between the people with two photos.
  for (std::size_t a = 0; a < probes.size(); ++a) {
    for (std::size_t b = a + 1; b < probes.size(); ++b) {
      const auto& [first, firstPrint] = probes[a];
      const auto& [second, secondPrint] = probes[b];
      if (!first.starts_with("london") || !second.starts_with("london")) continue;
      const float distance = *service->distance(firstPrint, secondPrint);
      if (first == second) {
        EXPECT_LT(distance, 12.0f) << first << " neutral and smiling";
      } else {
        EXPECT_GT(distance, 12.0f) << first << " and " << second;
      }
    }
  }

  // The profile survives its byte form unchanged.
  const auto& profile = enrolled.at("lisa");
  auto bytes = service->archive(profile);
  ASSERT_TRUE(bytes);
  auto back = service->unarchive(*bytes);
  ASSERT_TRUE(back);
  ASSERT_EQ(back->size(), profile.size());
  for (std::size_t i = 0; i < profile.size(); ++i) EXPECT_EQ(*service->distance((*back)[i], profile[i]), 0.0f);
}

// A `width` x `height` black frame with `source` drawn at `scale`, its top left at (x, y).
Image compose(const Image& source, int width, int height, double scale, double x, double y) {
  return *realEngine()->render(source, Rect{x, y, source.width() * scale, source.height() * scale}, width, height);
}

Image sideBySide(const Image& left, const Image& right) {
  auto frame = compose(left, left.width() + right.width(), std::max(left.height(), right.height()), 1, 0, 0);
  std::vector<std::uint8_t> pixels(frame.data(), frame.data() + frame.byteCount());
  for (int row = 0; row < right.height(); ++row) {
    std::copy_n(right.pixel(0, row), right.width() * 3, pixels.data() + (row * frame.width() + left.width()) * 3);
  }
  return Image(frame.width(), frame.height(), std::move(pixels));
}

TEST_F(RealFacesTest, AnalyzerVerdictsOnRealPhotosAndCompositions) {
  const Image lisa = facePhoto("lisa/lisa1.jpg");
  const auto plain = analyzeStill(lisa);
  ASSERT_EQ(plain.guidance, FaceGuidance::valid);
  ASSERT_TRUE(plain.faceBox && plain.crop && plain.eyeOpenness);
  EXPECT_GT(*plain.eyeOpenness, 0.2);
  EXPECT_LT(*plain.eyeOpenness, 0.6);
  // The crop is the face box padded by 18 % on every side.
  EXPECT_NEAR(plain.crop->width(), 1.36 * plain.faceBox->width, 2);
  EXPECT_NEAR(plain.crop->height(), 1.36 * plain.faceBox->height, 2);
  const Rect face = *plain.faceBox;

  // Where the face's centre lands when the photo is drawn at `scale` with its top left at (x, y).
  auto placeFace = [&](double scale, double centerX, double centerY) {
    return std::pair(centerX - (face.x + face.width / 2) * scale, centerY - (face.y + face.height / 2) * scale);
  };

  struct Case {
    std::string name;
    Image frame;
    FaceGuidance expected;
  };
  std::vector<Case> cases;
  cases.push_back({"an empty grey frame",
                   Image(640, 480, std::vector<std::uint8_t>(640 * 480 * 3, 128)), FaceGuidance::noFace});
  cases.push_back({"two people side by side",
                   sideBySide(facePhoto("london_004/neutral.jpg"), facePhoto("london_030/neutral.jpg")),
                   FaceGuidance::multipleFaces});
  {
    // 2000 px wide, the face about 0.06 of it: found (the detector needs 100 px), but too small.
    const double scale = 0.062 * 2000 / face.width;
    const auto [x, y] = placeFace(scale, 1000, 750);
    cases.push_back({"a face below 0.07 of the frame", compose(lisa, 2000, 1500, scale, x, y), FaceGuidance::tooSmall});
  }
  {
    // 1600 px wide, the face about 0.1 of it, its centre 0.43 right of the middle.
    const double scale = 0.1 * 1600 / face.width;
    const auto [x, y] = placeFace(scale, 0.93 * 1600, 600);
    cases.push_back({"a face moved off centre", compose(lisa, 1600, 1200, scale, x, y), FaceGuidance::offCenter});
  }
  for (const auto& c : cases) {
    const auto answer = analyzeStill(c.frame);
    EXPECT_EQ(answer.guidance, c.expected) << c.name << ": " << toString(answer.guidance);
    EXPECT_FALSE(answer.crop) << c.name;
    EXPECT_FALSE(answer.eyeOpenness) << c.name;
    if (c.expected == FaceGuidance::tooSmall && answer.faceBox) {
      EXPECT_LT(answer.faceBox->width / c.frame.width(), 0.07) << c.name;
    }
  }
}

TEST_F(RealFacesTest, AFaceAtTheFrameEdgeGetsACropClippedToTheFrame) {
  const Image lisa = facePhoto("lisa/lisa1.jpg");
  const Rect face = *analyzeStill(lisa).faceBox;
  // The same photo moved left until the face box nearly touches the frame's left edge.
  const Image moved = compose(lisa, lisa.width(), lisa.height(), 1, -face.x + 4, 0);
  const auto answer = analyzeStill(moved);
  ASSERT_EQ(answer.guidance, FaceGuidance::valid);
  ASSERT_TRUE(answer.crop && answer.faceBox);
  // Closer to the edge than the padding: the crop starts at the edge, narrower than 1.36 box
  // widths, but as high as an unclipped crop.
  ASSERT_LT(answer.faceBox->x, 0.18 * answer.faceBox->width);
  EXPECT_LT(answer.crop->width(), 1.36 * answer.faceBox->width - 2);
  EXPECT_NEAR(answer.crop->width(), answer.faceBox->x + 1.18 * answer.faceBox->width, 2);
  EXPECT_NEAR(answer.crop->height(), 1.36 * answer.faceBox->height, 2);
}

// The frames of the blink clip fed at the camera's 25 frames a second to an analyzer throttled at
// 0.1 s; the first three analysed frames calibrate the detector, as the verification session does
// with its three matching frames. Returns the frame at which the detector passed.
std::optional<int> blinkPassFrame(RealFacesTest& test, const std::function<Image(int)>& frame, int frameCount) {
  std::vector<double> openMeasurements;
  std::optional<LivenessDetector> detector;
  for (int i = 0; i < frameCount; ++i) {
    test.clock->set(FakeClock::at(i * 0.04));
    auto answer = test.analyze(frame(i));
    if (!answer) continue;  // throttled
    EXPECT_EQ(answer->guidance, FaceGuidance::valid) << "frame " << i;
    if (!detector) {
      if (answer->eyeOpenness) openMeasurements.push_back(*answer->eyeOpenness);
      if (openMeasurements.size() < 3) continue;
      detector = makeCalibratedLivenessDetector(openMeasurements);
    }
    if (detector->observe(answer->eyeOpenness, test.clock->now()) == LivenessDetector::State::passed) return i;
  }
  return std::nullopt;
}

Image clipFrame(int index) {
  char name[64];
  std::snprintf(name, sizeof name, "video/grid_s2_swwp2s_frames/frame_%02d.jpg", index);
  return facePhoto(name);
}

TEST_F(RealFacesTest, TheCalibratedBlinkDetectorPassesAtTheLabelledBlink) {
  // Labelled closed at frames 27-29, partly closed at 26 and 30-31, open again from 32.
  const auto passedAt = blinkPassFrame(*this, clipFrame, 75);
  ASSERT_TRUE(passedAt) << "the blink was not seen";
  EXPECT_GE(*passedAt, 30);
  EXPECT_LE(*passedAt, 41);
}

TEST_F(RealFacesTest, AStillFrameRepeatedNeverPasses) {
  for (int still : {0, 28}) {  // open eyes, closed eyes
    const Image image = clipFrame(still);
    analyzer = std::make_shared<FaceAnalyzer>(seconds(0.1), engine, clock, analysisQueue, mainQueue);
    EXPECT_FALSE(blinkPassFrame(*this, [&](int) { return image; }, 75)) << "frame " << still;
  }
}

// Eye openness is measured on the eye contours levelled along the eye line: on a tilted head the
// axis-aligned extents of an eye grow with the tilt and would read a closed eye as open.
TEST_F(RealFacesTest, EyeOpennessStaysThatOfTheUprightFaceWhenTheHeadIsTilted) {
  const Image lisa = facePhoto("lisa/lisa1.jpg");
  const double upright = *analyzeStill(lisa).eyeOpenness;
  for (double degrees : {-20.0, 20.0}) {
    cv::Mat source(lisa.height(), lisa.width(), CV_8UC3, const_cast<std::uint8_t*>(lisa.data()));
    const cv::Mat turn = cv::getRotationMatrix2D(cv::Point2f(lisa.width() / 2.0f, lisa.height() / 2.0f), degrees, 1.0);
    std::vector<std::uint8_t> pixels(lisa.byteCount());
    cv::Mat rotated(lisa.height(), lisa.width(), CV_8UC3, pixels.data());
    cv::warpAffine(source, rotated, turn, rotated.size(), cv::INTER_LINEAR, cv::BORDER_REPLICATE);
    const auto tilted = analyzeStill(Image(lisa.width(), lisa.height(), std::move(pixels)));
    ASSERT_EQ(tilted.guidance, FaceGuidance::valid) << degrees;
    ASSERT_TRUE(tilted.eyeOpenness) << degrees;
    EXPECT_NEAR(*tilted.eyeOpenness, upright, 0.25 * upright) << degrees << " degrees";
  }
}

}  // namespace
}  // namespace nivora
