/*
 * Tests that AppProtectionSettings reads its three preferences (the enabled switch, the protected
 * bundle identifiers and the relock timing) with strict type checks and per-setting defaults. It
 * writes each assignment to its own key, keeps identifiers as a byte-ordered set, and notifies
 * observers before a change becomes visible. MemoryPreferences is the in-memory store, and its
 * writes list records every key and value in order, which the tests inspect. Reloading a filled
 * store into a new instance checks the round trip.
 */
#include "protection/app_protection_settings.h"

#include <gtest/gtest.h>

#include "tests/doubles/memory_preferences.h"

namespace nivora {
namespace {

using testing::MemoryPreferences;
using Stored = std::map<std::string, PreferenceValue, std::less<>>;

// Short aliases for the three preference keys exposed by the class.
constexpr auto enabledKey = AppProtectionSettings::enabledKey;
constexpr auto protectedKey = AppProtectionSettings::protectedBundleIdentifiersKey;
constexpr auto timingKey = AppProtectionSettings::relockTimingKey;

// Wraps a list of strings as a stored string array, the form the protected identifiers take.
PreferenceValue strings(std::vector<std::string> values) { return PreferenceValue::stringArray(values); }

TEST(AppProtectionSettings, LoadsStoredValuesAndFallsBackToDefaultsForAnythingElse) {
  struct Case {
    std::string name;
    Stored stored;
    bool enabled;
    std::set<std::string> protectedIds;
    AppRelockTiming timing;
  };
  // Each wrong value falls back to the default for that setting alone: disabled, no identifiers,
  // immediately. The string "true" and the number 1 do not enable; one non-string entry discards
  // the whole array; policy names must match exactly, case included.
  const Case cases[] = {
      {"empty preferences", {}, false, {}, AppRelockTiming::immediately},
      {"all three stored",
       {{std::string(enabledKey), true},
        {std::string(protectedKey), strings({"org.b", "org.a"})},
        {std::string(timingKey), "afterThirtySeconds"}},
       true,
       {"org.a", "org.b"},
       AppRelockTiming::afterThirtySeconds},
      {"string under the switch", {{std::string(enabledKey), "true"}}, false, {}, AppRelockTiming::immediately},
      {"number under the switch", {{std::string(enabledKey), 1}}, false, {}, AppRelockTiming::immediately},
      {"array holding a non-string",
       {{std::string(protectedKey), PreferenceValue(PreferenceValue::Array{"org.a", 3})}},
       false,
       {},
       AppRelockTiming::immediately},
      {"string instead of an array", {{std::string(protectedKey), "org.a"}}, false, {}, AppRelockTiming::immediately},
      {"duplicates collapse", {{std::string(protectedKey), strings({"org.a", "org.a"})}}, false, {"org.a"},
       AppRelockTiming::immediately},
      {"policy differing in case", {{std::string(timingKey), "WhenAppQuits"}}, false, {}, AppRelockTiming::immediately},
      {"unknown policy", {{std::string(timingKey), "never"}}, false, {}, AppRelockTiming::immediately},
      {"number as policy", {{std::string(timingKey), 2}}, false, {}, AppRelockTiming::immediately},
      {"exact policy", {{std::string(timingKey), "whenAppQuits"}}, false, {}, AppRelockTiming::whenAppQuits},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    // Each case gets its own store seeded with that case's values.
    auto preferences = std::make_shared<MemoryPreferences>(testCase.stored);
    AppProtectionSettings settings(preferences);
    EXPECT_EQ(settings.isEnabled(), testCase.enabled);
    EXPECT_EQ(settings.protectedBundleIdentifiers(), testCase.protectedIds);
    EXPECT_EQ(settings.relockTiming(), testCase.timing);
    // Loading, including any fallback to defaults, must leave writes empty.
    EXPECT_TRUE(preferences->writes.empty()) << "loading must not write";
  }
}

TEST(AppProtectionSettings, ProtectedIdentifiersAreStoredSortedByBytes) {
  auto preferences = std::make_shared<MemoryPreferences>();
  AppProtectionSettings settings(preferences);
  // Call order is irrelevant: the stored array is in byte order, so "Com.z" (upper-case C is 0x43)
  // precedes the lower-case names, and the UTF-8 sequence starting 0xC3 follows every ASCII
  // letter.
  settings.setProtected(true, "com.b");
  settings.setProtected(true, "com.a");
  settings.setProtected(true, "Com.z");      // upper case sorts before lower case
  settings.setProtected(true, "com.\xc3\xa9");  // "com.é": its UTF-8 bytes sort after ASCII letters
  settings.setProtected(true, "com.z");

  // Each setProtected writes the whole array, so the last write holds the final set.
  ASSERT_FALSE(preferences->writes.empty());
  const auto& [key, value] = preferences->writes.back();
  EXPECT_EQ(key, protectedKey);
  EXPECT_EQ(value, strings({"Com.z", "com.a", "com.b", "com.z", "com.\xc3\xa9"}));
  EXPECT_EQ(settings.protectedAppCount(), 5u);
  EXPECT_TRUE(settings.isProtected("com.a"));
  // Membership is case-sensitive.
  EXPECT_FALSE(settings.isProtected("COM.A"));
}

TEST(AppProtectionSettings, EveryAssignmentWritesItsOwnKeyEvenWhenNothingChanged) {
  auto preferences = std::make_shared<MemoryPreferences>();
  AppProtectionSettings settings(preferences);

  settings.setEnabled(false);
  settings.setEnabled(true);
  // Removing an identifier that was never protected still writes, here the empty array.
  settings.setProtected(false, "com.absent");
  settings.setRelockTiming(AppRelockTiming::whenAppQuits);

  const std::vector<std::pair<std::string, PreferenceValue>> expected{
      {std::string(enabledKey), false},
      {std::string(enabledKey), true},
      {std::string(protectedKey), PreferenceValue(PreferenceValue::Array{})},
      {std::string(timingKey), "whenAppQuits"},
  };
  // Writes arrive in call order and include setEnabled(false), although false is already the
  // default.
  EXPECT_EQ(preferences->writes, expected);
}

TEST(AppProtectionSettings, SwitchingProtectionLeavesTheProtectedSetAlone) {
  auto preferences = std::make_shared<MemoryPreferences>(Stored{{std::string(protectedKey), strings({"com.a"})}});
  AppProtectionSettings settings(preferences);
  settings.setEnabled(false);
  settings.setEnabled(true);
  EXPECT_EQ(settings.protectedBundleIdentifiers(), std::set<std::string>{"com.a"});
  // Toggling the switch writes only the enabled key; the protected array is neither rewritten nor
  // cleared.
  for (const auto& write : preferences->writes) EXPECT_EQ(write.first, enabledKey);
}

TEST(AppProtectionSettings, ObserversHearOfAChangeBeforeTheNewValueIsReadable) {
  auto preferences = std::make_shared<MemoryPreferences>();
  AppProtectionSettings settings(preferences);
  std::vector<std::string> heard;
  // The general observer runs before each change, so it reads the old state: first enabled 0 with
  // no writes, then, before the timing change, enabled 1 with the one enabled write.
  auto any = settings.subscribe([&] {
    heard.push_back(std::string("will change, enabled=") + (settings.isEnabled() ? "1" : "0") +
                    ", writes=" + std::to_string(preferences->writes.size()));
  });
  // The timing observer gets the next value while relockTiming() still returns the old one, and it
  // is not called for setEnabled.
  auto timing = settings.relockTimingValue().subscribe([&](const AppRelockTiming& next) {
    heard.push_back("timing " + std::string(rawValue(next)) + " while " + std::string(rawValue(settings.relockTiming())));
  });

  settings.setEnabled(true);
  settings.setRelockTiming(AppRelockTiming::afterThirtySeconds);

  const std::vector<std::string> expected{
      "will change, enabled=0, writes=0",
      "will change, enabled=1, writes=1",
      "timing afterThirtySeconds while immediately",
  };
  EXPECT_EQ(heard, expected);
}

TEST(AppProtectionSettings, WrittenValuesLoadBackUnchanged) {
  auto preferences = std::make_shared<MemoryPreferences>();
  {
    // This instance is destroyed before the reload, so only what it wrote to the shared store
    // carries over.
    AppProtectionSettings settings(preferences);
    settings.setEnabled(true);
    settings.setProtected(true, "org.gnome.TextEditor");
    settings.setProtected(true, "firefox-esr");
    settings.setRelockTiming(AppRelockTiming::afterThirtySeconds);
  }
  AppProtectionSettings reloaded(preferences);
  EXPECT_TRUE(reloaded.isEnabled());
  // Compared as sets, so insertion order does not matter.
  EXPECT_EQ(reloaded.protectedBundleIdentifiers(), (std::set<std::string>{"firefox-esr", "org.gnome.TextEditor"}));
  EXPECT_EQ(reloaded.relockTiming(), AppRelockTiming::afterThirtySeconds);
}

}  // namespace
}  // namespace nivora
