#pragma once

#include <cmath>

#include "platform/face_engine.h"

namespace nivora::testing {

// A face engine that finds nothing and describes nothing, for code that only needs its descriptor
// shape and distances (archiving, storing, comparing known descriptors).
class FakeFaceEngine final : public FaceEngine {
 public:
  explicit FakeFaceEngine(std::size_t length = 4) : length_(length) {}

  std::expected<std::vector<FaceObservation>, std::error_code> detectFaces(const Image&) override {
    return std::vector<FaceObservation>{};
  }
  std::expected<FaceLandmarks, std::error_code> landmarks(const Image&, const Rect&) override {
    return std::unexpected(make_error_code(FaceEngineErrc::landmarksFailed));
  }
  std::optional<Image> crop(const Image&, const Rect&) override { return std::nullopt; }
  std::optional<Image> render(const Image&, const Rect&, int, int) override { return std::nullopt; }
  std::expected<std::vector<float>, std::error_code> describe(const Image&, const Rect&) override {
    return std::unexpected(make_error_code(FaceEngineErrc::descriptionFailed));
  }
  std::expected<float, std::error_code> distance(std::span<const float> a, std::span<const float> b) override {
    if (a.size() != b.size()) return std::unexpected(make_error_code(FaceEngineErrc::incompatibleDescriptors));
    float sum = 0;
    for (std::size_t index = 0; index < a.size(); ++index) sum += (a[index] - b[index]) * (a[index] - b[index]);
    return std::sqrt(sum);
  }
  std::size_t descriptorLength() const override { return length_; }

 private:
  std::size_t length_;
};

}  // namespace nivora::testing
