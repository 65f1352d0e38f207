/*
 * Writes and reads the byte archive of feature prints laid out in the header, and gives its
 * failures an error category. encode checks that all prints share one length and that the sizes
 * fit 32-bit fields, then writes header, values and a CRC-32. decode checks magic, size, version
 * and flags, exact payload size and checksum, in that order, before reading any value.
 */
#include "recognition/feature_print_archive.h"

#include <algorithm>
#include <array>
#include <bit>
#include <limits>
#include <string>

namespace nivora {

namespace {

class FeaturePrintArchiveCategory final : public std::error_category {
 public:
  const char* name() const noexcept override { return "FeaturePrintArchive"; }
  // Codes outside the enum fall through to the generic message.
  std::string message(int code) const override {
    switch (static_cast<FeaturePrintArchiveError>(code)) {
      case FeaturePrintArchiveError::notAnArchive:
        return "The stored face profile is not in a format this program reads.";
      case FeaturePrintArchiveError::unsupportedVersion:
        return "The stored face profile was written by a newer version of the program.";
      case FeaturePrintArchiveError::truncated:
        return "The stored face profile is incomplete.";
      case FeaturePrintArchiveError::corrupted:
        return "The stored face profile is damaged.";
      case FeaturePrintArchiveError::cannotArchive:
        return "The face profile could not be converted for storage.";
    }
    return "The stored face profile could not be read.";
  }
};

void putU16(std::vector<std::uint8_t>& out, std::uint16_t value) {
  out.push_back(static_cast<std::uint8_t>(value));
  out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void putU32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}

std::uint16_t getU16(std::span<const std::uint8_t> bytes, std::size_t at) {
  return static_cast<std::uint16_t>(bytes[at] | (bytes[at + 1] << 8));
}

std::uint32_t getU32(std::span<const std::uint8_t> bytes, std::size_t at) {
  std::uint32_t value = 0;
  // Works from the highest byte down, so the byte at `at` ends up least significant, matching
  // putU32.
  for (int i = 3; i >= 0; --i) value = (value << 8) | bytes[at + i];
  return value;
}

// Builds the byte-at-a-time lookup table for the CRC-32 named in the header at compile time, with
// one entry per byte value.
constexpr std::array<std::uint32_t, 256> makeCrcTable() {
  std::array<std::uint32_t, 256> table{};
  for (std::uint32_t n = 0; n < 256; ++n) {
    std::uint32_t c = n;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[n] = c;
  }
  return table;
}

constexpr auto crcTable = makeCrcTable();

}  // namespace

const std::error_category& featurePrintArchiveCategory() {
  static const FeaturePrintArchiveCategory category;
  return category;
}

std::error_code make_error_code(FeaturePrintArchiveError error) {
  return {static_cast<int>(error), featurePrintArchiveCategory()};
}

namespace feature_print_archive {

std::uint32_t crc32(std::span<const std::uint8_t> bytes) {
  // Starting from all ones and inverting at the end belong to the standard CRC-32; an empty span
  // gives 0.
  std::uint32_t c = 0xFFFFFFFFu;
  for (std::uint8_t byte : bytes) c = crcTable[(c ^ byte) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

std::expected<std::vector<std::uint8_t>, std::error_code> encode(const std::vector<FeaturePrint>& prints,
                                                                 std::size_t descriptorLength) {
  // The caller's length counts only for an empty list; otherwise the first print sets it and the
  // rest must match it.
  if (!prints.empty()) descriptorLength = prints.front().descriptor().size();
  const bool sameLength = std::all_of(prints.begin(), prints.end(), [&](const FeaturePrint& print) {
    return print.descriptor().size() == descriptorLength;
  });
  // limit keeps count, length and their product below 2^29, so count x length x 4 bytes still fits
  // in 32 bits.
  constexpr std::size_t limit = std::numeric_limits<std::uint32_t>::max() / 8;
  if (!sameLength || prints.size() > limit || descriptorLength > limit ||
      (!prints.empty() && descriptorLength > limit / prints.size())) {
    return std::unexpected(make_error_code(FeaturePrintArchiveError::cannotArchive));
  }

  std::vector<std::uint8_t> bytes;
  bytes.reserve(headerSize + prints.size() * descriptorLength * 4 + checksumSize);
  bytes.insert(bytes.end(), std::begin(magic), std::end(magic));
  putU16(bytes, version);
  putU16(bytes, 0);
  putU32(bytes, static_cast<std::uint32_t>(prints.size()));
  putU32(bytes, static_cast<std::uint32_t>(descriptorLength));
  for (const auto& print : prints) {
    for (float value : print.descriptor()) putU32(bytes, std::bit_cast<std::uint32_t>(value));
  }
  // The checksum covers every header and value byte written so far, not itself.
  putU32(bytes, crc32(bytes));
  return bytes;
}

std::expected<std::vector<FeaturePrint>, std::error_code> decode(std::span<const std::uint8_t> bytes) {
  using enum FeaturePrintArchiveError;
  // Magic is checked before length, so input shorter than four bytes is notAnArchive, not
  // truncated.
  if (bytes.size() < sizeof magic || !std::equal(std::begin(magic), std::end(magic), bytes.begin())) {
    return std::unexpected(make_error_code(notAnArchive));
  }
  if (bytes.size() < headerSize + checksumSize) return std::unexpected(make_error_code(truncated));
  // A nonzero flags field is also reported as unsupportedVersion.
  if (getU16(bytes, 4) != version || getU16(bytes, 6) != 0) return std::unexpected(make_error_code(unsupportedVersion));

  const std::uint64_t count = getU32(bytes, 8);
  const std::uint64_t length = getU32(bytes, 12);
  // Both are below 2^32, so the product cannot overflow 64 bits.
  const std::uint64_t payload = count * length * 4;
  // Example: count 2 and length 128 need exactly 16 + 1024 + 4 = 1044 bytes; any other size is
  // truncated. Count 0 makes a 20-byte archive whose stored length is not returned.
  if (payload != bytes.size() - headerSize - checksumSize) return std::unexpected(make_error_code(truncated));

  const std::size_t checksumAt = bytes.size() - checksumSize;
  if (crc32(bytes.first(checksumAt)) != getU32(bytes, checksumAt)) {
    return std::unexpected(make_error_code(corrupted));
  }

  std::vector<FeaturePrint> prints;
  prints.reserve(count);
  std::size_t at = headerSize;
  for (std::uint64_t i = 0; i < count; ++i) {
    std::vector<float> values(length);
    for (auto& value : values) {
      // Values are taken as raw bit patterns, so NaN and infinities decode unchanged; unarchive in
      // the service rejects them.
      value = std::bit_cast<float>(getU32(bytes, at));
      at += 4;
    }
    prints.emplace_back(std::move(values));
  }
  return prints;
}

}  // namespace feature_print_archive

}  // namespace nivora
