/*
 * Tests Published values and Signals, whose subscribe returns a Subscription that stops delivery
 * when cancelled or destroyed. Published announces every set, even an equal value, before the new
 * value can be read. Emission copes with subscribers being cancelled or added during an emit, and
 * a subscription may safely outlive its signal.
 */
#include "support/signal.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace nivora {
namespace {

TEST(Published, SubscribersHearTheNewValueBeforeItCanBeRead) {
  Published<int> value(1);
  std::vector<std::pair<int, int>> heard;  // (announced value, value readable at that moment)
  // The subscription is held in a variable, because destroying it would end delivery.
  auto subscription = value.subscribe([&](const int& next) { heard.emplace_back(next, value.get()); });

  value.set(2);
  value.set(2);  // an equal value is announced too

  // On the first set, the subscriber hears 2 while get still returns 1; the second, equal set is
  // announced as well.
  EXPECT_EQ(heard, (std::vector<std::pair<int, int>>{{2, 1}, {2, 2}}));
  EXPECT_EQ(value.get(), 2);
}

TEST(Signal, CancelledSubscriptionHearsNothing) {
  Signal<std::string> signal;
  std::vector<std::string> heard;
  auto subscription = signal.subscribe([&](const std::string& text) { heard.push_back(text); });
  signal.emit("one");
  subscription.cancel();
  signal.emit("two");
  EXPECT_EQ(heard, std::vector<std::string>{"one"});
  EXPECT_EQ(signal.subscriberCount(), 0u);
}

TEST(Signal, SubscriptionEndsWhenDestroyedAndOutlivingTheSignalIsHarmless) {
  std::vector<int> heard;
  // Held in an optional so it can be destroyed after the signal's scope has ended.
  std::optional<Subscription> outliving;
  {
    Signal<int> signal;
    {
      auto scoped = signal.subscribe([&](const int& value) { heard.push_back(value); });
      signal.emit(1);
    }
    signal.emit(2);
    outliving = signal.subscribe([&](const int& value) { heard.push_back(value * 10); });
    signal.emit(3);
  }
  outliving.reset();  // cancels after the signal is gone
  // 1 was heard by the scoped subscriber, 2 by no one after it ended, and 3 reached only the later
  // subscriber as 30.
  EXPECT_EQ(heard, (std::vector<int>{1, 30}));
}

TEST(Signal, SubscriberCancelledDuringAnEmitIsNotCalledAfterwards) {
  Signal<> signal;
  std::vector<std::string> calls;
  // Starts empty and is assigned after first, so first runs before second in the emit.
  Subscription second;
  auto first = signal.subscribe([&] {
    calls.push_back("first");
    second.cancel();
  });
  second = signal.subscribe([&] { calls.push_back("second"); });
  signal.emit();
  EXPECT_EQ(calls, std::vector<std::string>{"first"});
}

TEST(Signal, SubscriberAddedDuringAnEmitHearsFromTheNextEmitOn) {
  Signal<> signal;
  int late = 0;
  Subscription added;
  auto first = signal.subscribe([&] {
    // The isActive check adds the late subscriber only once; it hears nothing from the emit that
    // added it.
    if (!added.isActive()) added = signal.subscribe([&] { ++late; });
  });
  signal.emit();
  EXPECT_EQ(late, 0);
  signal.emit();
  EXPECT_EQ(late, 1);
}

}  // namespace
}  // namespace nivora
