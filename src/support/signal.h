#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "support/subscription.h"

namespace nivora {

// Subscribers called in subscription order on every emit. Main thread only.
// A subscriber may subscribe or cancel others (or itself) while being called: one cancelled during
// an emit is not called afterwards; one added during an emit hears from the next emit on.
template <class... Args>
class Signal {
 public:
  using Slot = std::function<void(const Args&...)>;

  Subscription subscribe(Slot slot) const {
    auto entry = std::make_shared<Entry>(Entry{std::move(slot), true});
    state_->entries.push_back(entry);
    std::weak_ptr<State> weakState = state_;
    std::weak_ptr<Entry> weakEntry = entry;
    return Subscription([weakState, weakEntry] {
      auto entry = weakEntry.lock();
      if (!entry) return;
      entry->active = false;
      if (auto state = weakState.lock()) std::erase(state->entries, entry);
    });
  }

  void emit(const Args&... args) const {
    const auto snapshot = state_->entries;
    for (const auto& entry : snapshot) {
      if (entry->active) entry->slot(args...);
    }
  }

  std::size_t subscriberCount() const { return state_->entries.size(); }

 private:
  struct Entry {
    Slot slot;
    bool active;
  };
  struct State {
    std::vector<std::shared_ptr<Entry>> entries;
  };
  std::shared_ptr<State> state_ = std::make_shared<State>();
};

// An observable value. Every assignment, even of an equal value, is announced to the subscribers
// with the new value before it is stored, so no one can read the new value before every
// subscriber has heard of it.
template <class T>
class Published {
 public:
  Published() = default;
  explicit Published(T initial) : value_(std::move(initial)) {}
  Published(const Published&) = delete;
  Published& operator=(const Published&) = delete;

  const T& get() const { return value_; }

  void set(T value) {
    willChange_.emit(value);
    value_ = std::move(value);
  }

  Subscription subscribe(std::function<void(const T&)> onWillChange) const {
    return willChange_.subscribe(std::move(onWillChange));
  }

 private:
  T value_{};
  Signal<T> willChange_;
};

}  // namespace nivora
