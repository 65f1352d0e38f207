#pragma once

#include <concepts>
#include <functional>
#include <memory>
#include <utility>

#include "support/signal.h"

namespace nivora::ui {

// The glue between the logic's observable values and QML properties.
//
// A bridge object keeps one PublishedProperty per exposed value: its property getter returns
// value(), and its NOTIFY signal is emitted through `notify` whenever the value changes.
// Published<T> announces a new value *before* storing it; the mirror therefore keeps the
// announced value itself, so a getter that QML calls from inside the notification already sees
// the new value. `Q` is what QML sees (an int for an enumeration, a QString for a std::string...),
// made by `convert`. Main thread only. Neither copied nor moved: the subscription refers to it.
template <class T, class Q = T>
class PublishedProperty {
 public:
  using Converter = std::function<Q(const T&)>;

  PublishedProperty(const Published<T>& source, std::function<void()> notify, Converter convert = defaultConverter())
      : convert_(std::move(convert)), notify_(std::move(notify)), value_(convert_(source.get())) {
    subscription_ = source.subscribe([this](const T& next) { update(convert_(next)); });
  }
  PublishedProperty(const PublishedProperty&) = delete;
  PublishedProperty& operator=(const PublishedProperty&) = delete;

  const Q& value() const { return value_; }
  // Stops following the source (for a bridge whose model is going away before it).
  void disconnect() { subscription_.cancel(); }

 private:
  static Converter defaultConverter() {
    return [](const T& value) { return static_cast<Q>(value); };
  }

  void update(Q next) {
    if constexpr (std::equality_comparable<Q>) {
      if (next == value_) return;
    }
    value_ = std::move(next);
    if (notify_) notify_();
  }

  Converter convert_;
  std::function<void()> notify_;
  Q value_;
  Subscription subscription_;
};

// Forwards each emission of a logic signal to `slot` for as long as the returned subscription lives.
template <class... Args, class Slot>
[[nodiscard]] Subscription forward(const Signal<Args...>& signal, Slot slot) {
  return signal.subscribe([slot = std::move(slot)](const Args&... args) { slot(args...); });
}

// A model operation called from QML through a bridge: runs `operation` on the model if it still
// exists, and does nothing once it is gone (bridges hold their models weakly where the model
// hands out callbacks).
template <class Model, class Operation>
void callIfAlive(const std::weak_ptr<Model>& model, Operation&& operation) {
  if (auto strong = model.lock()) std::forward<Operation>(operation)(*strong);
}

}  // namespace nivora::ui
