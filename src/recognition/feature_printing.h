#pragma once

#include <expected>
#include <functional>
#include <system_error>
#include <vector>

#include "platform/image.h"
#include "recognition/feature_print.h"

namespace nivora {

// What a session needs of the feature-print service: answers exactly once, on the main queue.
class FeaturePrinting {
 public:
  using FeaturePrintCompletion = std::function<void(std::expected<FeaturePrint, std::error_code>)>;
  using DistancesCompletion = std::function<void(std::expected<std::vector<float>, std::error_code>)>;

  virtual ~FeaturePrinting() = default;
  virtual void makeFeaturePrintAsync(Image crop, FeaturePrintCompletion completion) = 0;
  virtual void distancesAsync(Image crop, std::vector<FeaturePrint> enrolled, DistancesCompletion completion) = 0;
};

}  // namespace nivora
