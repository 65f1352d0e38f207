/*
 * Checks the face model files. It covers the SHA-256 helper against known digests, and that the
 * model directory built for tests passes readVerified for its weights and manifest. It also checks
 * that missing or altered files fail with a FaceModelErrc naming the path, that
 * DlibFaceEngine::load refuses absent or unreadable landmark data, and that
 * FaceDescriptorNetwork::load rejects manifests and weight blobs that disagree. Real model bytes
 * are the starting point; each failure case changes one thing in a copy, written into a
 * TemporaryDirectory or passed in memory.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/vision/dlib_face_engine.h"
#include "platform/vision/face_descriptor_network.h"
#include "platform/vision/face_model_files.h"
#include "platform/vision/sha256.h"
#include "tests/doubles/temporary_directory.h"

namespace nivora::vision {
namespace {

using nivora::testing::TemporaryDirectory;

// Uses NIVORA_MODEL_DIR when it is set and non-empty; an unset or empty variable falls back to the
// directory compiled in as NIVORA_TEST_MODEL_DIR.
std::filesystem::path builtModelDirectory() {
  if (const char* overridden = std::getenv("NIVORA_MODEL_DIR"); overridden && *overridden) return overridden;
  return NIVORA_TEST_MODEL_DIR;
}

// Copies the characters as bytes, with no terminator, so the empty string gives an empty vector.
std::vector<std::uint8_t> bytesOf(const std::string& text) { return {text.begin(), text.end()}; }

// Reads the whole file in binary mode; a file that cannot be opened yields an empty vector.
std::vector<std::uint8_t> readAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Creates or truncates the file and writes the bytes unchanged.
void writeAll(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

TEST(Sha256, StandardTestVectors) {
  // Each input is paired with its expected digest in lowercase hex.
  EXPECT_EQ(sha256Hex(bytesOf("")), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(sha256Hex(bytesOf("abc")), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(sha256Hex(bytesOf("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq")),
            "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
}

TEST(FaceModelFiles, TheBuiltModelFilesAreTheExpectedOnes) {
  const auto files = FaceModelFiles::in(builtModelDirectory());
  // expectedWeights and expectedManifest describe the expected files; expectedManifest.name is
  // also used below as the file name.
  EXPECT_TRUE(readVerified(files.weights, expectedWeights));
  EXPECT_TRUE(readVerified(files.manifest, expectedManifest));
}

TEST(FaceModelFiles, MissingOrDifferentFilesAreRefusedWithTheirPath) {
  TemporaryDirectory directory;
  // The real manifest is the base for the altered copies, and it must hold more than 100 bytes for
  // index 100 to exist.
  const auto real = readAll(FaceModelFiles::in(builtModelDirectory()).manifest);
  auto sameSizeOtherContent = real;
  // Flipping the lowest bit keeps the length, so only a content check can refuse this copy.
  sameSizeOtherContent[100] ^= 1;
  auto longer = real;
  longer.push_back('\n');

  struct Case {
    std::string name;
    std::optional<std::vector<std::uint8_t>> contents;  // absent: no file
    FaceModelErrc expected;
  };
  const std::vector<Case> cases{
      {"no file", std::nullopt, FaceModelErrc::missing},
      {"one byte longer", longer, FaceModelErrc::mismatch},
      {"same size, one bit changed", sameSizeOtherContent, FaceModelErrc::mismatch},
  };
  for (const auto& c : cases) {
    const auto path = directory.path() / expectedManifest.name;
    // Removing first makes every case start without a file, so the no-file case cannot see an
    // earlier case's write; removing an absent path simply returns false.
    std::filesystem::remove(path);
    if (c.contents) writeAll(path, *c.contents);
    auto result = readVerified(path, expectedManifest);
    ASSERT_FALSE(result) << c.name;
    EXPECT_EQ(result.error().code, c.expected) << c.name;
    // The description must contain the full path of the refused file.
    EXPECT_NE(result.error().description.find(path.string()), std::string::npos) << c.name;
  }
}

TEST(FaceModelFiles, TheEngineDoesNotStartWithoutItsFiles) {
  TemporaryDirectory directory;
  // With an empty directory every file is missing, and the description points to scripts/setup.
  auto engine = DlibFaceEngine::load(FaceModelFiles::in(directory.path()));
  ASSERT_FALSE(engine);
  EXPECT_EQ(engine.error().code, FaceModelErrc::missing);
  EXPECT_NE(engine.error().description.find("scripts/setup"), std::string::npos);

  auto files = FaceModelFiles::in(builtModelDirectory());
  // Only the landmarks path is redirected to an absent file, and the description then names
  // libdlib-data instead, so the message depends on which file is missing.
  files.landmarks = directory.path() / "shape_predictor_68_face_landmarks.dat";
  engine = DlibFaceEngine::load(files);
  ASSERT_FALSE(engine);
  EXPECT_EQ(engine.error().code, FaceModelErrc::missing);
  EXPECT_NE(engine.error().description.find("libdlib-data"), std::string::npos);

  // A file that exists but is not a model is reported as invalid, not missing.
  writeAll(files.landmarks, bytesOf("not a model"));
  engine = DlibFaceEngine::load(files);
  ASSERT_FALSE(engine);
  EXPECT_EQ(engine.error().code, FaceModelErrc::invalid);
}

TEST(FaceDescriptorNetwork, RefusesWeightsThatDoNotFitTheNetwork) {
  const auto files = FaceModelFiles::in(builtModelDirectory());
  const auto weights = readAll(files.weights);
  const auto manifestBytes = readAll(files.manifest);
  const std::string manifest(manifestBytes.begin(), manifestBytes.end());
  // The unmodified pair must load, so each refusal below is caused by its single change.
  ASSERT_TRUE(FaceDescriptorNetwork::load(manifest, weights));

  auto renamed = nlohmann::json::parse(manifest);
  // Each variant edits the first manifest entry's weights list: the sixth tensor renamed, the
  // first tensor's shape changed, or the last tensor dropped.
  renamed[0]["weights"][5]["name"] = "conv32_1/conv1/conv/other";
  auto reshaped = nlohmann::json::parse(manifest);
  reshaped[0]["weights"][0]["shape"] = {7, 7, 3, 16};
  auto shortened = nlohmann::json::parse(manifest);
  shortened[0]["weights"].erase(shortened[0]["weights"].size() - 1);

  struct Case {
    std::string name;
    std::string manifest;
    std::vector<std::uint8_t> weights;
  };
  // The two weight cases keep the manifest and make the blob one byte short or one byte long, so
  // the blob's length must match exactly; the last case is truncated JSON.
  const std::vector<Case> cases{
      {"a tensor renamed", renamed.dump(), weights},
      {"a tensor reshaped", reshaped.dump(), weights},
      {"a tensor missing", shortened.dump(), weights},
      {"weights cut short", manifest, std::vector<std::uint8_t>(weights.begin(), weights.end() - 1)},
      {"weights too long", manifest, [&] { auto w = weights; w.push_back(0); return w; }()},
      {"not JSON", "{\"weights\": [", weights},
  };
  for (const auto& c : cases) {
    auto network = FaceDescriptorNetwork::load(c.manifest, c.weights);
    ASSERT_FALSE(network) << c.name;
    // Every kind of mismatch, including unparsable JSON, maps to the same invalid code.
    EXPECT_EQ(network.error().code, FaceModelErrc::invalid) << c.name;
  }
}

}  // namespace
}  // namespace nivora::vision
