#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace nivora {

// Overwrites memory so that the compiler cannot drop the writes as dead stores.
void wipeMemory(void* data, std::size_t size) noexcept;

// A password or other secret typed by the user. Its bytes live in one allocation that is never
// copied implicitly and is overwritten when the text is destroyed or moved from.
class SecretText {
 public:
  SecretText() = default;
  explicit SecretText(std::string_view text);
  ~SecretText() { clear(); }
  SecretText(SecretText&& other) noexcept;
  SecretText& operator=(SecretText&& other) noexcept;
  SecretText(const SecretText&) = delete;
  SecretText& operator=(const SecretText&) = delete;

  // Takes the text out of an ordinary string and wipes the string (its capacity included).
  static SecretText takeFrom(std::string& text);

  std::string_view view() const { return {data_.get(), size_}; }
  // Null-terminated.
  const char* c_str() const { return data_ ? data_.get() : ""; }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  void clear() noexcept;

 private:
  std::unique_ptr<char[]> data_;
  std::size_t size_ = 0;
};

}  // namespace nivora
