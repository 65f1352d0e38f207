#pragma once

#include <span>
#include <utility>
#include <vector>

namespace nivora {

// A face descriptor made from one normalised face crop. The rest of the program does not look
// inside it: it makes one, asks for distances between them, and archives lists of them.
class FeaturePrint {
 public:
  FeaturePrint() = default;
  explicit FeaturePrint(std::vector<float> descriptor) : descriptor_(std::move(descriptor)) {}

  std::span<const float> descriptor() const { return descriptor_; }
  bool operator==(const FeaturePrint&) const = default;

 private:
  std::vector<float> descriptor_;
};

}  // namespace nivora
