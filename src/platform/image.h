#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace nivora {

// An 8-bit RGB image, rows from top to bottom, three bytes per pixel, no row padding.
// The pixels are shared and never changed once made, so an image can be handed between threads
// by value without copying them.
class Image {
 public:
  Image() = default;
  Image(int width, int height, std::vector<std::uint8_t> rgb)
      : width_(width), height_(height),
        pixels_(std::make_shared<const std::vector<std::uint8_t>>(std::move(rgb))) {}

  int width() const { return width_; }
  int height() const { return height_; }
  bool isEmpty() const { return width_ <= 0 || height_ <= 0 || !pixels_; }
  const std::uint8_t* data() const { return pixels_ ? pixels_->data() : nullptr; }
  std::size_t byteCount() const { return pixels_ ? pixels_->size() : 0; }
  const std::uint8_t* pixel(int x, int y) const { return data() + (static_cast<std::size_t>(y) * width_ + x) * 3; }

 private:
  int width_ = 0;
  int height_ = 0;
  std::shared_ptr<const std::vector<std::uint8_t>> pixels_;
};

}  // namespace nivora
