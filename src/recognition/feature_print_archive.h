#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <system_error>
#include <vector>

#include "recognition/feature_print.h"

namespace nivora {

// Failures of reading and writing feature-print archive bytes.
enum class FeaturePrintArchiveError {
  notAnArchive = 1,    // the bytes do not start like a feature-print archive
  unsupportedVersion,  // an archive written by a newer program
  truncated,           // the bytes end early, or run on past the archive's end
  corrupted,           // the checksum does not match the contents
  cannotArchive,       // the feature prints differ in length, or there are too many
};

const std::error_category& featurePrintArchiveCategory();
std::error_code make_error_code(FeaturePrintArchiveError error);

// The byte form of a list of feature prints, as the face profile keeps it. All numbers are
// little-endian:
//
//   offset  size  field
//   0       4     magic "NDFP"
//   4       2     format version, 1
//   6       2     flags, 0
//   8       4     count of feature prints
//   12      4     descriptor length (values per feature print)
//   16      4*n   the values, float32, print after print (n = count x length)
//   16+4n   4     CRC-32 (IEEE 802.3) of every byte before it
namespace feature_print_archive {

inline constexpr std::uint8_t magic[4] = {'N', 'D', 'F', 'P'};
inline constexpr std::uint16_t version = 1;
inline constexpr std::size_t headerSize = 16;
inline constexpr std::size_t checksumSize = 4;

// `descriptorLength` is written for an empty list, so that its archive still says what it holds.
std::expected<std::vector<std::uint8_t>, std::error_code> encode(const std::vector<FeaturePrint>& prints,
                                                                 std::size_t descriptorLength);
// The prints as archived, in order. Says nothing about whether they suit an engine.
std::expected<std::vector<FeaturePrint>, std::error_code> decode(std::span<const std::uint8_t> bytes);

std::uint32_t crc32(std::span<const std::uint8_t> bytes);

}  // namespace feature_print_archive

}  // namespace nivora

template <>
struct std::is_error_code_enum<nivora::FeaturePrintArchiveError> : std::true_type {};
