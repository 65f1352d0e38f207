#pragma once

#include <optional>
#include <span>

namespace nivora {

// Decides from the distances between one live face and every enrolled feature print whether the
// frame shows the enrolled person, and how many such frames in a row are needed.
struct MatchPolicy {
  static constexpr float defaultThreshold = 12.0f;

  // The largest aggregate distance that still counts as a match.
  float threshold = defaultThreshold;
  // Matching frames in a row needed before the blink challenge starts.
  int requiredConsistentFrames = 3;

  explicit MatchPolicy(float threshold = defaultThreshold) : threshold(threshold) {}

  // The mean of the three smallest distances; nothing for fewer than three.
  std::optional<float> aggregate(std::span<const float> distances) const;
  // True when the aggregate is present and at most the threshold.
  bool matches(std::span<const float> distances) const;
};

}  // namespace nivora
