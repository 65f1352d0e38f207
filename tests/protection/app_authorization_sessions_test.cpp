#include "protection/app_authorization_sessions.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "tests/doubles/fake_clock.h"

namespace nivora {
namespace {

using testing::FakeClock;

// Running applications of the timelines. X2 is a second process of X's application; W is another
// application that happens to have X's process identifier.
const std::map<std::string, ApplicationIdentity> apps{
    {"X", {"com.x", 101}}, {"X2", {"com.x", 102}}, {"Y", {"com.y", 201}},
    {"Z", {"com.z", 301}}, {"W", {"com.w", 101}},
};

// One timeline: a relock policy and steps, each a line of words:
//   authorize A            release A
//   activate A @t          A became frontmost at t seconds ("-" for no identifiable application)
//   terminate PID          a process ended
//   remove-all             the program is quitting
//   released A @t          expect isAuthorized(A, t)
//   locked A @t            expect !isAuthorized(A, t)
//   deadline A @t          expect A's release to expire at t
//   no-deadline A          expect A's release (present) to have no deadline
//   count N                expect N releases in the table
struct Timeline {
  std::string name;
  AppRelockTiming timing;
  std::vector<std::string> steps;
};

void play(const Timeline& timeline) {
  AppAuthorizationSessions sessions;
  for (const auto& step : timeline.steps) {
    SCOPED_TRACE(timeline.name + ": " + step);
    std::istringstream words(step);
    std::string verb, subject, when;
    words >> verb >> subject >> when;
    const double at = when.empty() ? 0 : std::stod(when.substr(1));
    const auto time = FakeClock::at(at);
    const auto identity = [&](const std::string& name) { return apps.at(name); };
    if (verb == "authorize") {
      sessions.authorize(identity(subject));
    } else if (verb == "activate") {
      sessions.didActivate(subject == "-" ? std::nullopt : std::optional(identity(subject)), timeline.timing, time);
    } else if (verb == "terminate") {
      sessions.didTerminate(std::stoi(subject));
    } else if (verb == "remove-all") {
      sessions.removeAll();
    } else if (verb == "released") {
      EXPECT_TRUE(sessions.isAuthorized(identity(subject), time));
    } else if (verb == "locked") {
      EXPECT_FALSE(sessions.isAuthorized(identity(subject), time));
    } else if (verb == "deadline") {
      EXPECT_EQ(sessions.expiry(identity(subject)), time);
    } else if (verb == "no-deadline") {
      EXPECT_TRUE(sessions.isAuthorized(identity(subject), FakeClock::at(1e6)));
      EXPECT_EQ(sessions.expiry(identity(subject)), std::nullopt);
    } else if (verb == "count") {
      EXPECT_EQ(sessions.count(), std::stoul(subject));
    } else {
      FAIL() << "unknown step";
    }
  }
}

TEST(AppAuthorizationSessions, Timelines) {
  const Timeline timelines[] = {
      {"an empty table releases nothing and events change nothing",
       AppRelockTiming::afterThirtySeconds,
       {"locked X @0", "activate Y @1", "terminate 101", "count 0"}},
      {"a release belongs to one process of one application",
       AppRelockTiming::immediately,
       {"authorize X", "released X @0", "released X @100000", "locked X2 @0", "locked W @0"}},
      {"immediately: staying keeps the release, leaving removes it",
       AppRelockTiming::immediately,
       {"authorize X", "activate X @1", "released X @2", "activate Y @3", "locked X @3", "count 0"}},
      {"after thirty seconds: the countdown starts at the first switch and is not extended",
       AppRelockTiming::afterThirtySeconds,
       {"authorize X", "activate Y @10", "deadline X @40", "activate Z @20", "deadline X @40", "released X @39.9",
        "locked X @40"}},
      {"after thirty seconds: coming back before the deadline clears it",
       AppRelockTiming::afterThirtySeconds,
       {"authorize X", "activate Y @10", "activate X @39", "no-deadline X", "released X @1000"}},
      {"after thirty seconds: a pass at the deadline removes the release",
       AppRelockTiming::afterThirtySeconds,
       {"authorize X", "activate Y @10", "activate Y @45", "count 0", "activate X @46", "locked X @46"}},
      {"after thirty seconds: exactly at the deadline is too late, also for coming back",
       AppRelockTiming::afterThirtySeconds,
       {"authorize X", "activate Y @0", "activate X @30", "locked X @30", "count 0"}},
      {"authorizing again cancels a running countdown",
       AppRelockTiming::afterThirtySeconds,
       {"authorize X", "activate Y @0", "deadline X @30", "authorize X", "no-deadline X"}},
      {"when the app quits: any number of switches keep the release",
       AppRelockTiming::whenAppQuits,
       {"authorize X", "activate Y @1", "activate Z @500", "activate - @900", "released X @100000",
        "terminate 101", "locked X @100000"}},
      {"no identifiable application counts as switching away from every release",
       AppRelockTiming::immediately,
       {"authorize X", "authorize Y", "activate - @1", "count 0"}},
      {"termination removes every release of that process only",
       AppRelockTiming::whenAppQuits,
       {"authorize X", "authorize W", "authorize X2", "terminate 101", "locked X @0", "locked W @0", "released X2 @0",
        "count 1"}},
      {"two instances are released and relocked separately",
       AppRelockTiming::immediately,
       {"authorize X", "authorize X2", "activate X @1", "released X @1", "locked X2 @1"}},
      {"quitting removes everything",
       AppRelockTiming::whenAppQuits,
       {"authorize X", "authorize Y", "remove-all", "count 0"}},
  };
  for (const auto& timeline : timelines) play(timeline);
}

TEST(AppAuthorizationSessions, ChangedPolicyTakesEffectAtTheNextPass) {
  AppAuthorizationSessions sessions;
  const auto x = apps.at("X");
  const auto y = apps.at("Y");
  sessions.authorize(x);
  sessions.didActivate(y, AppRelockTiming::afterThirtySeconds, FakeClock::at(0));
  EXPECT_EQ(sessions.expiry(x), FakeClock::at(30));
  // whenAppQuits clears a deadline set earlier, at the next pass.
  sessions.didActivate(y, AppRelockTiming::whenAppQuits, FakeClock::at(10));
  EXPECT_EQ(sessions.expiry(x), std::nullopt);
  EXPECT_TRUE(sessions.isAuthorized(x, FakeClock::at(100)));
  // immediately removes the background release at the next pass.
  sessions.didActivate(y, AppRelockTiming::immediately, FakeClock::at(200));
  EXPECT_FALSE(sessions.isAuthorized(x, FakeClock::at(200)));
}

}  // namespace
}  // namespace nivora
