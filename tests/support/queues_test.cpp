/*
 * Tests three task queues. ManualMainQueue runs on a FakeClock whose time moves only through
 * advance. ThreadSerialQueue runs tasks on its own thread. RunLoop runs posted and delayed work
 * until stopped, until a predicate holds, or until a deadline. The tests check run order, which
 * thread runs each task, tasks posting further tasks, and a queue being destroyed by one of its
 * own tasks.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/run_loop.h"
#include "support/serial_queue.h"
#include "tests/doubles/manual_main_queue.h"

namespace nivora {
namespace {

using testing::FakeClock;
using testing::ManualMainQueue;

TEST(ManualMainQueue, DelayedTasksRunAtTheirDueTimeInDueOrder) {
  auto clock = std::make_shared<FakeClock>();
  ManualMainQueue queue(clock);
  std::vector<std::pair<std::string, double>> ran;  // name, seconds since start when it ran
  // Each task records its name and the fake time at which it ran, so the order and the due times
  // can both be checked.
  auto record = [&](std::string name) {
    return [&, name] { ran.emplace_back(name, toSeconds(clock->now() - FakeClock::start())); };
  };
  queue.postAfter(seconds(0.5), record("half"));
  queue.postAfter(seconds(0.25), record("quarter"));
  queue.post(record("now"));
  queue.postAfter(seconds(0.25), record("quarter-second"));

  // Only the immediate task is due at time zero, so runUntilIdle runs just "now" and returns 1.
  EXPECT_EQ(queue.runUntilIdle(), 1u);
  // Advancing 0.3 s runs both 0.25 s tasks with the clock at 0.25, in posting order, and leaves
  // "half" pending. The next advance runs it at 0.5 and ends at 1.3.
  queue.advance(seconds(0.3));
  EXPECT_EQ(queue.pendingCount(), 1u);
  queue.advance(seconds(1));

  const std::vector<std::pair<std::string, double>> expected{
      {"now", 0.0}, {"quarter", 0.25}, {"quarter-second", 0.25}, {"half", 0.5}};
  EXPECT_EQ(ran, expected);
  EXPECT_EQ(clock->now(), FakeClock::at(1.3));
}

TEST(ManualMainQueue, TasksPostedByARunningTaskRunInTheSameTurnWhenDue) {
  auto clock = std::make_shared<FakeClock>();
  ManualMainQueue queue(clock);
  std::vector<int> ran;
  queue.post([&] {
    ran.push_back(1);
    // The immediate task posted from inside a task runs in the same runUntilIdle, but the
    // one-second task waits for advance.
    queue.post([&] { ran.push_back(2); });
    queue.postAfter(seconds(1), [&] { ran.push_back(3); });
  });
  queue.runUntilIdle();
  EXPECT_EQ(ran, (std::vector<int>{1, 2}));
  queue.advance(seconds(1));
  EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));
}

TEST(ThreadSerialQueue, RunsTasksInSubmissionOrderOffTheCallingThreadAndDrainsOnDestruction) {
  std::vector<int> order;
  std::vector<bool> onQueue;
  const auto caller = std::this_thread::get_id();
  bool offCaller = true;
  {
    // The caller is not on the queue, so isCurrent is false here. Inside the tasks it is true, and
    // they run on another thread.
    ThreadSerialQueue queue("test.serial");
    EXPECT_FALSE(queue.isCurrent());
    for (int index = 0; index < 100; ++index) {
      // Capturing queue and the vectors by reference relies on the destructor running the queued
      // tasks and joining before the block ends.
      queue.async([&, index] {
        order.push_back(index);
        onQueue.push_back(queue.isCurrent());
        offCaller = offCaller && std::this_thread::get_id() != caller;
      });
    }
  }  // joins after the queued tasks ran
  ASSERT_EQ(order.size(), 100u);
  for (int index = 0; index < 100; ++index) EXPECT_EQ(order[index], index);
  EXPECT_EQ(onQueue, std::vector<bool>(100, true));
  EXPECT_TRUE(offCaller);
}

TEST(RunLoop, RunsPostedWorkFromOtherThreadsUntilDone) {
  RunLoop loop;
  std::vector<std::string> ran;
  ThreadSerialQueue worker("test.worker");
  // The worker posts to the loop from its own thread, and runUntil returns true once both entries
  // are there.
  worker.async([&] { loop.post([&] { ran.push_back("from worker"); }); });
  loop.post([&] { ran.push_back("posted"); });
  const bool done = loop.runUntil([&] { return ran.size() == 2; });
  EXPECT_TRUE(done);
  EXPECT_EQ(ran.size(), 2u);
}

TEST(RunLoop, DelayedTasksRunAfterImmediateOnesAndStopEndsRun) {
  RunLoop loop;
  std::vector<std::string> ran;
  // A 1 ms delayed task runs after the immediate one, and its stop call ends run.
  loop.postAfter(std::chrono::milliseconds(1), [&] {
    ran.push_back("delayed");
    loop.stop();
  });
  loop.post([&] { ran.push_back("immediate"); });
  loop.run();
  EXPECT_EQ(ran, (std::vector<std::string>{"immediate", "delayed"}));
}

TEST(RunLoop, RunUntilGivesUpAtTheDeadline) {
  RunLoop loop;
  // A deadline of now with a predicate that never holds makes runUntil give up and return false.
  const bool done = loop.runUntil([] { return false; }, std::chrono::steady_clock::now());
  EXPECT_FALSE(done);
}

}  // namespace
}  // namespace nivora

namespace nivora {
namespace {

// The owner of a queue can be released by one of the queue's own tasks; the queue must then end
// without joining its own thread.
TEST(ThreadSerialQueue, MayBeDestroyedByItsOwnTask) {
  RunLoop loop;
  auto queue = std::make_shared<ThreadSerialQueue>("test.self");
  // Watches the queue's destruction without keeping it alive.
  std::weak_ptr<ThreadSerialQueue> weak = queue;
  bool laterTaskRan = false;
  // The first task holds its own reference, queues one more task that posts to the loop, then
  // drops that reference while the second task still owns the queue.
  queue->async([&loop, owner = queue, &laterTaskRan]() mutable {
    owner->async([&loop, &laterTaskRan] { loop.post([&laterTaskRan] { laterTaskRan = true; }); });
    owner.reset();  // not the last owner yet
    loop.post([] {});
  });
  // The main thread's reference moves into the second task, so its reset drops the last reference
  // and the queue is destroyed on its own thread.
  queue->async([owner = std::move(queue), &loop]() mutable {
    owner.reset();  // the last owner: the queue is destroyed on its own thread
    loop.post([] {});
  });
  // Ends once the queue is gone and the task queued before its end has run.
  EXPECT_TRUE(loop.runUntil([&] { return weak.expired() && laterTaskRan; },
                            std::chrono::steady_clock::now() + std::chrono::seconds(20)));
}

}  // namespace
}  // namespace nivora
