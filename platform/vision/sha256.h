#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

namespace nivora::vision {

// SHA-256 of the bytes, as 64 lowercase hexadecimal digits.
std::string sha256Hex(std::span<const std::uint8_t> bytes);

}  // namespace nivora::vision
