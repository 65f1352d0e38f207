#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace nivora {

// How long a released application stays released once the user switches away from it.
enum class AppRelockTiming { immediately, afterThirtySeconds, whenAppQuits };

inline constexpr std::array<AppRelockTiming, 3> allRelockTimings{
    AppRelockTiming::immediately, AppRelockTiming::afterThirtySeconds, AppRelockTiming::whenAppQuits};

// The raw value, which is also the value's identity: the case name.
std::string_view rawValue(AppRelockTiming timing);
// Exact match against the raw values.
std::optional<AppRelockTiming> relockTimingFromRawValue(std::string_view raw);
std::string_view title(AppRelockTiming timing);
std::string_view detail(AppRelockTiming timing);

}  // namespace nivora
