/*
 * Holds a cancel callback that the destructor reaches through cancel().
 */
#pragma once

#include <functional>
#include <utility>

namespace nivora {

// Ends a registration when it is destroyed or cancelled. Move-only.
class [[nodiscard]] Subscription {
 public:
  Subscription() = default;
  explicit Subscription(std::function<void()> cancel) : cancel_(std::move(cancel)) {}
  ~Subscription() { cancel(); }
  // Exchanging with nullptr leaves the source with no callback, so its isActive is false and only
  // the new owner holds the registration.
  Subscription(Subscription&& other) noexcept : cancel_(std::exchange(other.cancel_, nullptr)) {}
  Subscription& operator=(Subscription&& other) noexcept;
  Subscription(const Subscription&) = delete;
  Subscription& operator=(const Subscription&) = delete;

  void cancel();
  bool isActive() const { return static_cast<bool>(cancel_); }

 private:
  std::function<void()> cancel_;
};

}  // namespace nivora
