/*
 * Runs tasks on a dedicated thread through state shared with that thread, so the thread can
 * outlive the queue object when the queue is destroyed from one of its own tasks.
 */
#include "support/serial_queue.h"

#include <pthread.h>

#include <condition_variable>
#include <deque>
#include <mutex>

namespace nivora {

struct ThreadSerialQueue::State {
  std::mutex mutex;
  std::condition_variable wake;
  std::deque<Task> tasks;
  bool stopping = false;
};

ThreadSerialQueue::ThreadSerialQueue(std::string label) : label_(std::move(label)), state_(std::make_shared<State>()) {
  // The thread holds its own reference to the shared state instead of this, which keeps the state
  // alive after a detach.
  thread_ = std::thread([state = state_] { run(state); });
  // Thread names are limited to 15 characters; the tail of a label is the telling part.
  std::string name = label_.size() > 15 ? label_.substr(label_.size() - 15) : label_;
  pthread_setname_np(thread_.native_handle(), name.c_str());
}

ThreadSerialQueue::~ThreadSerialQueue() {
  {
    std::lock_guard lock(state_->mutex);
    state_->stopping = true;
  }
  state_->wake.notify_one();
  if (isCurrent()) {
    thread_.detach();
  } else {
    thread_.join();
  }
}

void ThreadSerialQueue::async(Task task) {
  {
    std::lock_guard lock(state_->mutex);
    state_->tasks.push_back(std::move(task));
  }
  state_->wake.notify_one();
}

void ThreadSerialQueue::run(const std::shared_ptr<State>& state) {
  for (;;) {
    Task task;
    {
      std::unique_lock lock(state->mutex);
      state->wake.wait(lock, [&] { return state->stopping || !state->tasks.empty(); });
      // Stopping takes effect only once the queue is empty, so tasks queued before destruction
      // still run.
      if (state->tasks.empty()) return;
      task = std::move(state->tasks.front());
      state->tasks.pop_front();
    }
    task();
  }
}

}  // namespace nivora
