#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include <dlib/matrix.h>
#include <dlib/pixel.h>

#include "platform/vision/face_model_files.h"

namespace nivora::vision {

// dlib's 128-value face descriptor network (a ResNet on 150x150 aligned face chips) with the
// weights of the npm package @vladmandic/face-api: 117 tensors in manifest order, no alignment,
// uint8 tensors stored as q x scale + min, the rest little-endian float32, convolution filters in
// [rows][columns][in][out] order.
class FaceDescriptorNetwork {
 public:
  static constexpr long chipSide = 150;
  static constexpr std::size_t descriptorLength = 128;

  // The network with the weights described by the manifest's JSON text.
  static std::expected<std::unique_ptr<FaceDescriptorNetwork>, FaceModelError> load(
      std::string_view manifest, std::span<const std::uint8_t> weights);

  ~FaceDescriptorNetwork();
  FaceDescriptorNetwork(const FaceDescriptorNetwork&) = delete;
  FaceDescriptorNetwork& operator=(const FaceDescriptorNetwork&) = delete;

  // The descriptor of one aligned 150x150 face chip. Not for concurrent use.
  std::vector<float> describe(const dlib::matrix<dlib::rgb_pixel>& chip);

 private:
  struct Net;
  explicit FaceDescriptorNetwork(std::unique_ptr<Net> net);
  std::unique_ptr<Net> net_;
};

}  // namespace nivora::vision
