/*
 * Reduces all the distances to one score, the mean of the three closest enrolled prints, and
 * compares that score with the threshold.
 */
#include "recognition/match_policy.h"

#include <algorithm>
#include <vector>

namespace nivora {

std::optional<float> MatchPolicy::aggregate(std::span<const float> distances) const {
  if (distances.size() < 3) return std::nullopt;
  std::vector<float> sorted(distances.begin(), distances.end());
  std::sort(sorted.begin(), sorted.end());
  // For example, distances 30, 5, 10 and 9 give (5 + 9 + 10) / 3 = 8.
  return (0.0f + sorted[0] + sorted[1] + sorted[2]) / 3;
}

bool MatchPolicy::matches(std::span<const float> distances) const {
  const auto value = aggregate(distances);
  return value && *value <= threshold;
}

}  // namespace nivora
