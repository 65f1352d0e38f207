/*
 * Gives FaceEngineErrc values a std::error_category, so a FaceEngineErrc converts to
 * std::error_code and its message() yields the user-facing text below.
 */
#include "platform/face_engine.h"

#include <string>

namespace nivora {

namespace {

class FaceEngineCategory final : public std::error_category {
 public:
  const char* name() const noexcept override { return "FaceEngine"; }
  std::string message(int code) const override {
    switch (static_cast<FaceEngineErrc>(code)) {
      case FaceEngineErrc::detectionFailed:
        return "The camera image could not be searched for faces.";
      case FaceEngineErrc::landmarksFailed:
        return "The face's features could not be located.";
      case FaceEngineErrc::descriptionFailed:
        return "The face could not be measured for recognition.";
      case FaceEngineErrc::incompatibleDescriptors:
        return "The face data were made by a different recognition model and cannot be compared.";
    }
    // Reached for a number outside the enumeration, such as 0, cast in from elsewhere.
    return "Face recognition failed.";
  }
};

}  // namespace

const std::error_category& faceEngineCategory() {
  // A single function-local instance: error_code equality compares category addresses, so every
  // code must share this one object.
  static const FaceEngineCategory category;
  return category;
}

std::error_code make_error_code(FaceEngineErrc code) { return {static_cast<int>(code), faceEngineCategory()}; }

}  // namespace nivora
