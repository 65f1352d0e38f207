/*
 * Checks FeaturePrintService, which turns a face crop into a feature print with the fake face
 * engine. It also measures distances from a crop's print to enrolled prints on a serial work queue
 * and answers on the main queue. Finally it archives lists of prints to bytes and reads them back.
 * The distances helper runs both manual queues and insists on exactly one answer, arriving only
 * once the main queue runs. The archive tests change a good archive in single ways, such as
 * cutting, flipping, extending or bumping the version, to reach each archive error.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "recognition/feature_print_archive.h"
#include "recognition/feature_print_error.h"
#include "recognition/feature_print_service.h"
#include "tests/doubles/fake_clock.h"
#include "tests/doubles/fake_face_engine.h"
#include "tests/doubles/manual_main_queue.h"
#include "tests/doubles/manual_serial_queue.h"

namespace nivora {
namespace {

using testing::blankImage;
using testing::FakeClock;
using testing::FakeFaceEngine;
using testing::ManualMainQueue;
using testing::ManualSerialQueue;

template <class T>
using Result = std::expected<T, std::error_code>;

class FeaturePrintServiceTest : public ::testing::Test {
 protected:
  std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
  std::shared_ptr<ManualMainQueue> mainQueue = std::make_shared<ManualMainQueue>(clock);
  std::shared_ptr<ManualSerialQueue> queue = std::make_shared<ManualSerialQueue>();
  std::shared_ptr<FakeFaceEngine> engine = std::make_shared<FakeFaceEngine>();
  std::shared_ptr<FeaturePrintService> service = std::make_shared<FeaturePrintService>(engine, queue, mainQueue);

  // Runs one distances request to its end; fails the test unless it answered exactly once.
  Result<std::vector<float>> distances(Image crop, std::vector<FeaturePrint> enrolled) {
    std::vector<Result<std::vector<float>>> answers;
    // Capturing the local list by reference holds because both queues are run before this function
    // returns.
    service->distancesAsync(std::move(crop), std::move(enrolled), [&](auto result) { answers.push_back(result); });
    queue->runUntilIdle();
    EXPECT_TRUE(answers.empty()) << "answered off the main queue";
    mainQueue->runUntilIdle();
    EXPECT_EQ(answers.size(), 1u);
    // An empty error code stands in when no answer came; the size check above has already failed
    // the test.
    return answers.empty() ? std::unexpected(std::error_code()) : answers.front();
  }
};

// Builds a three-value print; the distance tests put a single non-zero value in it.
FeaturePrint print(float a, float b = 0, float c = 0) { return FeaturePrint({a, b, c}); }

TEST_F(FeaturePrintServiceTest, NormalisationFillsTheSquareCentred) {
  struct Case {
    int width, height;
    double scale;
    Rect destination;
  };
  // Crops are scaled to fill a 320 x 320 square and centred. The scale is the larger of 320 /
  // width and 320 / height: for 640 x 480 that is 2/3, giving 426.67 x 320 placed at x = (320 -
  // 426.67) / 2 = -53.33.
  const std::vector<Case> cases{
      {200, 100, 3.2, {-160, 0, 640, 320}},
      {100, 200, 3.2, {0, -160, 320, 640}},
      {320, 320, 1.0, {0, 0, 320, 320}},
      {640, 480, 2.0 / 3, {-53.333333, 0, 426.666667, 320}},
  };
  for (const auto& c : cases) {
    engine->renders.clear();
    ASSERT_TRUE(service->makeFeaturePrint(blankImage(c.width, c.height)));
    ASSERT_EQ(engine->renders.size(), 1u);
    const auto& render = engine->renders.front();
    EXPECT_EQ(render.width, 320);
    EXPECT_EQ(render.height, 320);
    EXPECT_NEAR(render.destination.x, c.destination.x, 1e-5) << c.width << "x" << c.height;
    EXPECT_NEAR(render.destination.y, c.destination.y, 1e-5);
    EXPECT_NEAR(render.destination.width, c.destination.width, 1e-5);
    EXPECT_NEAR(render.destination.height, c.destination.height, 1e-5);
    EXPECT_NEAR(FeaturePrintService::normalization(c.width, c.height).scale, c.scale, 1e-9);
  }
}

TEST_F(FeaturePrintServiceTest, TheDescriptorIsMadeOnTheFaceBoxInsideThePadding) {
  // A 136 x 136 crop is a 100 x 100 face box padded by 18 on every side.
  ASSERT_TRUE(service->makeFeaturePrint(blankImage(136, 136)));
  ASSERT_EQ(engine->describedBoxes.size(), 1u);
  const Rect box = engine->describedBoxes.front();
  // A side of 136 = 100 × 1.36, so after scaling to 320 the face box is 320 / 1.36 ≈ 235.3 wide,
  // centred with ≈ 42.4 on each side.
  const double side = 320 / 1.36;
  EXPECT_NEAR(box.width, side, 1e-9);
  EXPECT_NEAR(box.height, side, 1e-9);
  EXPECT_NEAR(box.x, (320 - side) / 2, 1e-9);
  EXPECT_NEAR(box.y, (320 - side) / 2, 1e-9);
}

TEST_F(FeaturePrintServiceTest, FailuresOfMakingAFeaturePrint) {
  struct Case {
    std::string name;
    Image crop;
    bool renderFails;
    Result<std::vector<float>> described;
    std::error_code expected;
  };
  const std::error_code engineError = make_error_code(FaceEngineErrc::descriptionFailed);
  // A zero-width crop and a failed render both give normalizationFailed. An engine error is
  // returned as is, and an empty descriptor gives unavailable.
  const std::vector<Case> cases{
      {"a crop 0 pixels wide", Image(0, 10, {}), false, std::vector<float>{1, 2, 3},
       FeaturePrintError::normalizationFailed},
      {"drawing fails", blankImage(10, 10), true, std::vector<float>{1, 2, 3}, FeaturePrintError::normalizationFailed},
      {"the engine's error passes through", blankImage(10, 10), false, std::unexpected(engineError), engineError},
      {"no descriptor", blankImage(10, 10), false, std::vector<float>{}, FeaturePrintError::unavailable},
  };
  for (const auto& c : cases) {
    engine->renderFails = c.renderFails;
    engine->describeResult = c.described;
    auto made = service->makeFeaturePrint(c.crop);
    ASSERT_FALSE(made) << c.name;
    EXPECT_EQ(made.error(), c.expected) << c.name;
  }
}

TEST_F(FeaturePrintServiceTest, DistancesFollowTheEnrolledOrder) {
  // With a zero probe, each enrolled print's distance equals its one non-zero value, so the order
  // of results can be read off.
  engine->describeResult = std::vector<float>{0, 0, 0};
  auto result = distances(blankImage(50, 50), {print(3), print(0, 4), print(1), print(0, 0, 2)});
  ASSERT_TRUE(result);
  EXPECT_EQ(*result, (std::vector<float>{3, 4, 1, 2}));
}

TEST_F(FeaturePrintServiceTest, AnEmptyProfileStillMakesTheProbe) {
  // With nothing enrolled, the crop is still described once, so a description failure still fails
  // the request.
  auto result = distances(blankImage(50, 50), {});
  ASSERT_TRUE(result);
  EXPECT_TRUE(result->empty());
  EXPECT_EQ(std::count(engine->calls.begin(), engine->calls.end(), "describe"), 1);

  engine->describeResult = std::unexpected(make_error_code(FaceEngineErrc::descriptionFailed));
  result = distances(blankImage(50, 50), {});
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), FaceEngineErrc::descriptionFailed);
}

TEST_F(FeaturePrintServiceTest, OneFailingDistanceFailsTheWholeComparison) {
  // The fake fails when comparing a print holding 7; the other two distances succeed, but the
  // whole result fails.
  engine->distanceFailsFor = 7.0f;
  auto result = distances(blankImage(50, 50), {print(1), print(7), print(2)});
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), FaceEngineErrc::incompatibleDescriptors);
}

TEST_F(FeaturePrintServiceTest, WorkForAGoneServiceAnswersUnavailableOnceOnTheMainQueue) {
  std::vector<Result<FeaturePrint>> prints;
  std::vector<Result<std::vector<float>>> lists;
  service->makeFeaturePrintAsync(blankImage(10, 10), [&](auto result) { prints.push_back(result); });
  service->distancesAsync(blankImage(10, 10), {print(1)}, [&](auto result) { lists.push_back(result); });
  // Both requests are queued before the service is destroyed. Each still gets exactly one
  // unavailable answer on the main queue, and the engine is never called.
  service.reset();
  queue->runUntilIdle();
  EXPECT_TRUE(prints.empty());
  mainQueue->runUntilIdle();
  ASSERT_EQ(prints.size(), 1u);
  ASSERT_EQ(lists.size(), 1u);
  EXPECT_EQ(prints.front().error(), FeaturePrintError::unavailable);
  EXPECT_EQ(lists.front().error(), FeaturePrintError::unavailable);
  EXPECT_TRUE(engine->calls.empty());
}

TEST_F(FeaturePrintServiceTest, ArchiveRoundTripKeepsOrderAndValues) {
  const std::vector<std::vector<FeaturePrint>> lists{
      {print(1, 2, 3), print(-0.5f, 1e-20f, 3e30f), print(0, -0.0f, 7)},
      {},
  };
  for (const auto& prints : lists) {
    auto bytes = service->archive(prints);
    ASSERT_TRUE(bytes);
    auto back = service->unarchive(*bytes);
    ASSERT_TRUE(back) << back.error().message();
    ASSERT_EQ(*back, prints);
    // A read-back print must be at distance zero from its source.
    for (std::size_t i = 0; i < prints.size(); ++i) EXPECT_EQ(*service->distance((*back)[i], prints[i]), 0.0f);
  }
}

// Replaces the last four bytes with the CRC-32 of all bytes before them, low byte first, so a
// changed archive still passes the checksum.
std::vector<std::uint8_t> withChecksum(std::vector<std::uint8_t> bytes) {
  bytes.resize(bytes.size() - 4);
  const auto crc = feature_print_archive::crc32(bytes);
  for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<std::uint8_t>(crc >> shift));
  return bytes;
}

TEST_F(FeaturePrintServiceTest, BytesThatAreNotAnIntactArchiveFailWithTheArchiveError) {
  const auto good = *service->archive({print(1, 2, 3), print(4, 5, 6)});
  auto cut = [&](std::size_t n) { return std::vector<std::uint8_t>(good.begin(), good.end() - n); };
  auto flipped = [&](std::size_t at) {
    auto bytes = good;
    bytes[at] ^= 0x10;
    return bytes;
  };
  auto newer = good;
  // The byte after the four-byte magic is set to 2, and the checksum is rebuilt so only the
  // version check can fail.
  newer[4] = 2;
  auto longer = good;
  longer.push_back(0);

  struct Case {
    std::string name;
    std::vector<std::uint8_t> bytes;
    FeaturePrintArchiveError expected;
  };
  // Cut, missing and surplus bytes all report truncated. A flipped bit in a value or in the
  // checksum reports corrupted.
  const std::vector<Case> cases{
      {"no bytes", {}, FeaturePrintArchiveError::notAnArchive},
      {"other data", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '!', '!', '!', '!', '!', '!', '!', '!', '!'},
       FeaturePrintArchiveError::notAnArchive},
      {"only the magic", std::vector<std::uint8_t>(good.begin(), good.begin() + 4), FeaturePrintArchiveError::truncated},
      {"last byte missing", cut(1), FeaturePrintArchiveError::truncated},
      {"last print missing", cut(12), FeaturePrintArchiveError::truncated},
      {"one byte too many", longer, FeaturePrintArchiveError::truncated},
      {"a value changed", flipped(20), FeaturePrintArchiveError::corrupted},
      {"the checksum changed", flipped(good.size() - 1), FeaturePrintArchiveError::corrupted},
      {"a newer version", withChecksum(newer), FeaturePrintArchiveError::unsupportedVersion},
  };
  for (const auto& c : cases) {
    auto result = service->unarchive(c.bytes);
    ASSERT_FALSE(result) << c.name;
    EXPECT_EQ(result.error(), c.expected) << c.name;
    // These errors come from the archive category, not the feature print one.
    EXPECT_NE(result.error().category(), featurePrintCategory()) << c.name;
  }
}

TEST_F(FeaturePrintServiceTest, AnIntactArchiveOfTheWrongShapeIsInvalid) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    std::string name;
    std::vector<FeaturePrint> prints;
  };
  // Each archive is intact, but it holds prints with four or one values, or with NaN or infinity,
  // so the service rejects it as invalid.
  const std::vector<Case> cases{
      {"four values per print", {FeaturePrint({1, 2, 3, 4})}},
      {"one value per print", {FeaturePrint({1}), FeaturePrint({2})}},
      {"not a number", {print(1, nan, 3)}},
      {"infinite", {print(1, std::numeric_limits<float>::infinity(), 3)}},
  };
  for (const auto& c : cases) {
    auto bytes = feature_print_archive::encode(c.prints, 3);
    ASSERT_TRUE(bytes) << c.name;
    auto result = service->unarchive(*bytes);
    ASSERT_FALSE(result) << c.name;
    EXPECT_EQ(result.error(), FeaturePrintError::invalidArchive) << c.name;
  }
}

TEST_F(FeaturePrintServiceTest, PrintsOfDifferentLengthsCannotBeArchived) {
  // A one-value and a two-value print cannot share one archive.
  auto bytes = service->archive({print(1), FeaturePrint({1, 2})});
  ASSERT_FALSE(bytes);
  EXPECT_EQ(bytes.error(), FeaturePrintArchiveError::cannotArchive);
}

TEST(FeaturePrintArchive, Crc32OfTheStandardCheckString) {
  const std::string check = "123456789";
  // 0xCBF43926 is the standard CRC-32 check value for the ASCII digits 1 to 9.
  EXPECT_EQ(feature_print_archive::crc32(std::span(reinterpret_cast<const std::uint8_t*>(check.data()), check.size())),
            0xCBF43926u);
}

}  // namespace
}  // namespace nivora
