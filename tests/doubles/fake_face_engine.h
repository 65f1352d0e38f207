/*
 * A FaceEngine whose results the test sets in public fields, each returned as it stands by the
 * matching method. Every method call appends its name to `calls`, so tests can check the order of
 * calls, and crop, render and describe also record their arguments. crop and render make black
 * images of the requested size, and distance is the Euclidean distance.
 */
#pragma once

#include <cmath>
#include <expected>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/face_engine.h"

namespace nivora::testing {

// A face engine whose answers the test sets. It records the calls made to it. Descriptors are
// three values; the distance is the plain Euclidean distance.
class FakeFaceEngine final : public FaceEngine {
 public:
  // By default no faces are detected, landmarks fail and descriptions return {1, 2, 3}.
  std::expected<std::vector<FaceObservation>, std::error_code> detectResult = std::vector<FaceObservation>{};
  std::expected<FaceLandmarks, std::error_code> landmarksResult =
      std::unexpected(make_error_code(FaceEngineErrc::landmarksFailed));
  bool cropFails = false;
  bool renderFails = false;
  std::expected<std::vector<float>, std::error_code> describeResult = std::vector<float>{1, 2, 3};
  // A distance failure for descriptors whose first value is this.
  std::optional<float> distanceFailsFor;

  std::vector<std::string> calls;
  std::vector<Rect> cropRects;
  struct RenderCall {
    int sourceWidth, sourceHeight;
    Rect destination;
    int width, height;
  };
  std::vector<RenderCall> renders;
  std::vector<Rect> describedBoxes;

  std::expected<std::vector<FaceObservation>, std::error_code> detectFaces(const Image&) override {
    calls.push_back("detect");
    return detectResult;
  }
  std::expected<FaceLandmarks, std::error_code> landmarks(const Image&, const Rect&) override {
    calls.push_back("landmarks");
    return landmarksResult;
  }
  std::optional<Image> crop(const Image& image, const Rect& rect) override {
    calls.push_back("crop");
    cropRects.push_back(rect);
    // Also fails for an empty or negative rectangle; fractional sizes are truncated when the image
    // is made.
    if (cropFails || rect.width <= 0 || rect.height <= 0) return std::nullopt;
    (void)image;
    return Image(static_cast<int>(rect.width), static_cast<int>(rect.height),
                 std::vector<std::uint8_t>(static_cast<std::size_t>(rect.width * rect.height * 3), 0));
  }
  std::optional<Image> render(const Image& source, const Rect& destination, int width, int height) override {
    calls.push_back("render");
    // The call is recorded before renderFails is checked, so failed renders are recorded too.
    renders.push_back({source.width(), source.height(), destination, width, height});
    if (renderFails) return std::nullopt;
    return Image(width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height * 3, 0));
  }
  std::expected<std::vector<float>, std::error_code> describe(const Image&, const Rect& faceBox) override {
    calls.push_back("describe");
    describedBoxes.push_back(faceBox);
    return describeResult;
  }
  std::expected<float, std::error_code> distance(std::span<const float> a, std::span<const float> b) override {
    calls.push_back("distance");
    if (a.size() != b.size()) return std::unexpected(make_error_code(FaceEngineErrc::incompatibleDescriptors));
    // Only the first value of the second descriptor is checked: with distanceFailsFor 5, b = {5,
    // 0, 0} fails.
    if (distanceFailsFor && !b.empty() && b[0] == *distanceFailsFor) {
      return std::unexpected(make_error_code(FaceEngineErrc::incompatibleDescriptors));
    }
    double sum = 0;
    // For example {0, 0, 0} and {3, 4, 0} give 5.
    for (std::size_t i = 0; i < a.size(); ++i) sum += (a[i] - b[i]) * (a[i] - b[i]);
    return static_cast<float>(std::sqrt(sum));
  }
  // Three regardless of what describeResult holds.
  std::size_t descriptorLength() const override { return 3; }
};

// An image of the given size, black.
inline Image blankImage(int width, int height) {
  return Image(width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height * 3, 0));
}

// One face observation with a box normalised to the image.
inline FaceObservation faceAt(double x, double y, double width, double height) {
  // Only the box is set; every other field keeps its default.
  FaceObservation face;
  face.boundingBox = {x, y, width, height};
  return face;
}

}  // namespace nivora::testing
