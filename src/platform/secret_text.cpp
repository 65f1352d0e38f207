/*
 * Keeps typed secrets in one heap buffer that is zeroed before release: a move hands the buffer
 * over and leaves the source empty, and clear() runs on destruction and before a move assignment.
 */
#include "platform/secret_text.h"

#include <string.h>

#include <utility>

namespace nivora {

void wipeMemory(void* data, std::size_t size) noexcept {
  // A null or empty range is left alone.
  if (data && size > 0) ::explicit_bzero(data, size);
}

// One extra byte holds the terminator that c_str() returns.
SecretText::SecretText(std::string_view text) : data_(new char[text.size() + 1]), size_(text.size()) {
  text.copy(data_.get(), text.size());
  data_[size_] = '\0';
}

SecretText::SecretText(SecretText&& other) noexcept
    : data_(std::move(other.data_)), size_(std::exchange(other.size_, 0)) {}

SecretText& SecretText::operator=(SecretText&& other) noexcept {
  if (this != &other) {
    clear();
    data_ = std::move(other.data_);
    size_ = std::exchange(other.size_, 0);
  }
  return *this;
}

SecretText SecretText::takeFrom(std::string& text) {
  SecretText secret(text);
  // The whole capacity: an earlier, longer value may still sit behind the current end.
  text.resize(text.capacity());
  wipeMemory(text.data(), text.size());
  text.clear();
  return secret;
}

void SecretText::clear() noexcept {
  // size_ + 1 wipes the terminator byte as well.
  if (data_) wipeMemory(data_.get(), size_ + 1);
  data_.reset();
  size_ = 0;
}

}  // namespace nivora
