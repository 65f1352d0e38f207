#pragma once

#include <system_error>

namespace nivora {

// The feature-print service's own failures. Failures of the face engine and of reading archive
// bytes keep their own categories.
enum class FeaturePrintError {
  // The service was gone when its work ran, or the engine gave no descriptor.
  unavailable = 1,
  // Bytes that are a feature-print archive but do not hold feature prints of this engine.
  invalidArchive,
  // The face crop could not be brought to the square the descriptor is made from.
  normalizationFailed,
};

const std::error_category& featurePrintCategory();
std::error_code make_error_code(FeaturePrintError error);

}  // namespace nivora

template <>
struct std::is_error_code_enum<nivora::FeaturePrintError> : std::true_type {};
