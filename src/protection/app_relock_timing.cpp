/*
 * Maps each relock timing to its stored raw value and to its user-facing title and detail, all
 * through one constant table.
 */
#include "protection/app_relock_timing.h"

namespace nivora {

namespace {

struct TimingText {
  AppRelockTiming timing;
  std::string_view raw;
  std::string_view title;
  std::string_view detail;
};

constexpr std::array<TimingText, 3> texts{{
    {AppRelockTiming::immediately, "immediately", "Immediately", "Relock as soon as you switch away."},
    {AppRelockTiming::afterThirtySeconds, "afterThirtySeconds", "After 30 seconds",
     "Keep the app unlocked for 30 seconds after you switch away."},
    {AppRelockTiming::whenAppQuits, "whenAppQuits", "When the app quits",
     "Keep the app unlocked until you quit it. Switching apps or hiding it does not relock it."},
}};

// Indexes by the enum's numeric value, so the rows of texts must stay in the enum's declaration
// order.
const TimingText& textFor(AppRelockTiming timing) { return texts[static_cast<std::size_t>(timing)]; }

}  // namespace

std::string_view rawValue(AppRelockTiming timing) { return textFor(timing).raw; }
std::string_view title(AppRelockTiming timing) { return textFor(timing).title; }
std::string_view detail(AppRelockTiming timing) { return textFor(timing).detail; }

// A linear search over the three rows. Any other string, including one that differs only in case,
// yields nullopt.
std::optional<AppRelockTiming> relockTimingFromRawValue(std::string_view raw) {
  for (const auto& text : texts) {
    if (text.raw == raw) return text.timing;
  }
  return std::nullopt;
}

}  // namespace nivora
