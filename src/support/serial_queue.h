#pragma once

#include <memory>
#include <string>
#include <thread>

#include "support/main_queue.h"

namespace nivora {

// Work that runs off the main thread, one task at a time in submission order.
class SerialQueue {
 public:
  virtual ~SerialQueue() = default;
  virtual void async(Task task) = 0;
};

// A serial queue backed by its own thread. Destruction runs what is already queued, then joins —
// unless it happens on the queue's own thread (the last owner of the queue's owner can be one of
// its tasks): then the thread finishes the queued tasks and ends by itself.
class ThreadSerialQueue final : public SerialQueue {
 public:
  explicit ThreadSerialQueue(std::string label);
  ~ThreadSerialQueue() override;
  ThreadSerialQueue(const ThreadSerialQueue&) = delete;
  ThreadSerialQueue& operator=(const ThreadSerialQueue&) = delete;

  void async(Task task) override;
  const std::string& label() const { return label_; }
  // True when called from a task of this queue.
  bool isCurrent() const { return std::this_thread::get_id() == thread_.get_id(); }

 private:
  struct State;
  static void run(const std::shared_ptr<State>& state);

  std::string label_;
  std::shared_ptr<State> state_;
  std::thread thread_;
};

}  // namespace nivora
