/*
 * Builds liveness detectors with fixed frame counts and timeout, using either default eye
 * thresholds or thresholds calibrated from the median of the positive, finite open-eye
 * measurements.
 */
#include "recognition/liveness_calibration.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace nivora {

namespace {
constexpr int confirmationFrames = 2;
constexpr int closedConfirmationFrames = 1;
constexpr double timeoutSeconds = 8.0;
}  // namespace

LivenessDetector makeDefaultLivenessDetector() {
  return LivenessDetector(confirmationFrames, closedConfirmationFrames, timeoutSeconds, 0.2, 0.12);
}

LivenessDetector makeCalibratedLivenessDetector(std::span<const double> openEyeMeasurements) {
  std::vector<double> values;
  for (double value : openEyeMeasurements) {
    if (std::isfinite(value) && value > 0) values.push_back(value);
  }
  std::sort(values.begin(), values.end());

  double openThreshold = 0.144;
  double closedCandidate = 0.1296;
  if (!values.empty()) {
    // With an even count this takes the upper middle. Example: 0.2, 0.25 and 0.3 give 0.25, so
    // open is 0.2 and closed is min(0.18, 0.18) = 0.18.
    const double middle = values[values.size() / 2];
    openThreshold = std::max(middle * 0.8, 0.05);
    closedCandidate = middle * 0.72 >= 0.025 ? middle * 0.72 : 0.025;
  }
  const double closedThreshold = std::min(closedCandidate, openThreshold - 0.02);
  return LivenessDetector(confirmationFrames, closedConfirmationFrames, timeoutSeconds, openThreshold,
                          closedThreshold);
}

}  // namespace nivora
