/*
 * Pins the three AppRelockTiming values: their order in allRelockTimings, the raw value each is
 * stored as, its title and detail, and that parsing accepts only exact raw values.
 */
#include "protection/app_relock_timing.h"

#include <gtest/gtest.h>

namespace nivora {
namespace {

TEST(AppRelockTiming, RawValuesTitlesAndDetailsInListingOrder) {
  struct Row {
    AppRelockTiming timing;
    std::string_view raw, title, detail;
  };
  const Row rows[] = {
      {AppRelockTiming::immediately, "immediately", "Immediately", "Relock as soon as you switch away."},
      {AppRelockTiming::afterThirtySeconds, "afterThirtySeconds", "After 30 seconds",
       "Keep the app unlocked for 30 seconds after you switch away."},
      {AppRelockTiming::whenAppQuits, "whenAppQuits", "When the app quits",
       "Keep the app unlocked until you quit it. Switching apps or hiding it does not relock it."},
  };
  // The table must cover every listed timing, so adding a timing without a row fails here.
  ASSERT_EQ(std::size(rows), allRelockTimings.size());
  for (std::size_t index = 0; index < std::size(rows); ++index) {
    const auto& row = rows[index];
    EXPECT_EQ(allRelockTimings[index], row.timing);
    EXPECT_EQ(rawValue(row.timing), row.raw);
    EXPECT_EQ(title(row.timing), row.title);
    EXPECT_EQ(detail(row.timing), row.detail);
    // Parsing each raw value returns its timing, so raw values round-trip.
    EXPECT_EQ(relockTimingFromRawValue(row.raw), row.timing);
  }
}

TEST(AppRelockTiming, OnlyExactRawValuesParse) {
  // Changed case, an empty string, a leading space and a near spelling all yield nullopt: there is
  // no trimming or case folding.
  for (std::string_view raw : {"Immediately", "WHENAPPQUITS", "afterthirtyseconds", "", " immediately", "after30"}) {
    EXPECT_EQ(relockTimingFromRawValue(raw), std::nullopt) << raw;
  }
}

}  // namespace
}  // namespace nivora
