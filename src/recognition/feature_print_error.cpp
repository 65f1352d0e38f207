/*
 * Gives FeaturePrintError an error category so that its values convert to std::error_code with
 * readable messages.
 */
#include "recognition/feature_print_error.h"

#include <string>

namespace nivora {

namespace {

class FeaturePrintCategory final : public std::error_category {
 public:
  const char* name() const noexcept override { return "FeaturePrintError"; }
  std::string message(int code) const override {
    switch (static_cast<FeaturePrintError>(code)) {
      case FeaturePrintError::unavailable:
        return "Face recognition is not available right now.";
      case FeaturePrintError::invalidArchive:
        return "The stored face profile does not hold face data this program can use.";
      case FeaturePrintError::normalizationFailed:
        return "The face image could not be prepared for recognition.";
    }
    // Codes outside the enum get this generic message.
    return "Face recognition failed.";
  }
};

}  // namespace

// One instance serves the whole program, so codes of this category compare equal wherever they
// were made.
const std::error_category& featurePrintCategory() {
  static const FeaturePrintCategory category;
  return category;
}

std::error_code make_error_code(FeaturePrintError error) { return {static_cast<int>(error), featurePrintCategory()}; }

}  // namespace nivora
