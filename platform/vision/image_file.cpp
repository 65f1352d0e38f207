/*
 * Reads and writes RGB images through OpenCV, which works in BGR order. Reading decodes to BGR and
 * converts into the buffer the Image takes; writing converts a copy back to BGR.
 */
#include "platform/vision/image_file.h"

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

namespace nivora::vision {

std::expected<Image, std::string> readImageFile(const std::filesystem::path& path) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) return std::unexpected(path.string() + ": no such file");
  cv::Mat bgr;
  try {
    bgr = cv::imread(path.string(), cv::IMREAD_COLOR);
  } catch (const cv::Exception&) {
    // A decoder exception is treated like a failed decode: the empty Mat below reports it.
    bgr.release();
  }
  if (bgr.empty()) return std::unexpected(path.string() + ": not a readable JPEG or PNG image");
  // Rows are tightly packed at 3 bytes a pixel: 640 x 480 gives 921600 bytes. rgb wraps this
  // buffer, so cvtColor writes straight into it.
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(bgr.cols) * bgr.rows * 3);
  cv::Mat rgb(bgr.rows, bgr.cols, CV_8UC3, pixels.data());
  cv::cvtColor(bgr, rgb, cv::COLOR_BGR2RGB);
  return Image(bgr.cols, bgr.rows, std::move(pixels));
}

bool writeImageFile(const std::filesystem::path& path, const Image& image) {
  if (image.isEmpty()) return false;
  // const_cast only because cv::Mat takes a non-const pointer; these pixels are only read.
  cv::Mat rgb(image.height(), image.width(), CV_8UC3, const_cast<std::uint8_t*>(image.data()));
  cv::Mat bgr;
  cv::cvtColor(rgb, bgr, cv::COLOR_RGB2BGR);
  try {
    return cv::imwrite(path.string(), bgr);
  } catch (const cv::Exception&) {
    return false;
  }
}

}  // namespace nivora::vision
