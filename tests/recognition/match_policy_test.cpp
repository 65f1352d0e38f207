/*
 * Checks that a match policy aggregates distances as the mean of the three smallest, giving
 * nothing for fewer than three, and that a list matches when this mean is at most the threshold.
 */
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "recognition/match_policy.h"

namespace nivora {
namespace {

TEST(MatchPolicy, AggregateIsTheMeanOfTheThreeSmallestDistances) {
  struct Case {
    std::vector<float> distances;
    std::optional<float> aggregate;
  };
  // Worked values: {5, 1, 9, 3} keeps 1, 3 and 5, and their mean is 3. {20, 2, 30, 1, 3} keeps 1,
  // 2 and 3, and their mean is 2.
  const std::vector<Case> cases{
      {{5, 1, 9, 3}, 3.0f},
      {{1, 2}, std::nullopt},
      {{}, std::nullopt},
      {{4, 4, 7}, 5.0f},
      {{20, 2, 30, 1, 3}, 2.0f},
  };
  const MatchPolicy policy;
  for (const auto& c : cases) {
    const auto value = policy.aggregate(c.distances);
    ASSERT_EQ(value.has_value(), c.aggregate.has_value());
    if (value) {
      EXPECT_FLOAT_EQ(*value, *c.aggregate);
    }
  }
}

TEST(MatchPolicy, MatchesUpToAndIncludingTheThreshold) {
  struct Case {
    float threshold;
    std::vector<float> distances;
    bool matches;
  };
  // The boundary cases: {7, 8, 9} has a mean of exactly 8 and matches 8. The mean of {12, 12,
  // 12.001} is just above 12, so it does not match.
  const std::vector<Case> cases{
      {12.0f, {12, 12, 12, 30, 30}, true},
      {12.0f, {12, 12, 12.001f}, false},
      {12.0f, {1, 2}, false},  // fewer than three prints never match
      {8.0f, {9, 9, 9, 20, 20}, false},
      {8.0f, {7, 8, 9, 20, 20}, true},
  };
  for (const auto& c : cases) EXPECT_EQ(MatchPolicy(c.threshold).matches(c.distances), c.matches);
  // A default policy uses threshold 12 and asks for three consistent frames.
  EXPECT_EQ(MatchPolicy().threshold, 12.0f);
  EXPECT_EQ(MatchPolicy().requiredConsistentFrames, 3);
}

}  // namespace
}  // namespace nivora
