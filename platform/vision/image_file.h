#pragma once

#include <expected>
#include <filesystem>
#include <string>

#include "platform/image.h"

namespace nivora::vision {

// Reads a JPEG or PNG file as an RGB image; fails with a description for the user.
std::expected<Image, std::string> readImageFile(const std::filesystem::path& path);

// Writes an image as PNG or JPEG (by the file name's extension).
bool writeImageFile(const std::filesystem::path& path, const Image& image);

}  // namespace nivora::vision
