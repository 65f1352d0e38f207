/*
 * Supplies the face model's error codes and their std::error_category, finds the folder that holds
 * the model files, and reads a model file while checking it against its expected size and SHA-256.
 * readVerified reports a missing file, a failed read, and a wrong size or digest under separate
 * FaceModelErrc codes. Each message names the path; messages for missing and mismatched files also
 * carry setupHint.
 */
#include "platform/vision/face_model_files.h"

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "platform/vision/sha256.h"

namespace nivora::vision {

namespace {

class FaceModelCategory final : public std::error_category {
 public:
  const char* name() const noexcept override { return "FaceModel"; }
  // The cast lets any int reach the switch; codes outside the enum, such as 0, fall through to the
  // general message.
  std::string message(int code) const override {
    switch (static_cast<FaceModelErrc>(code)) {
      case FaceModelErrc::missing:
        return "A face recognition model file is missing.";
      case FaceModelErrc::unreadable:
        return "A face recognition model file cannot be read.";
      case FaceModelErrc::mismatch:
        return "A face recognition model file is not the expected one.";
      case FaceModelErrc::invalid:
        return "A face recognition model file cannot be used.";
    }
    return "The face recognition model cannot be loaded.";
  }
};

// Appended to the missing and mismatch messages, not to the unreadable one.
const char* const setupHint =
    " Run ./scripts/setup in the source tree and build again (the model is unpacked from the npm package "
    "@vladmandic/face-api 1.7.15), or set NIVORA_MODEL_DIR to the folder that holds it.";

}  // namespace

// A function-local static, so every error_code of this category compares equal by the category's
// address.
const std::error_category& faceModelCategory() {
  static const FaceModelCategory category;
  return category;
}

// Found by argument-dependent lookup; together with the is_error_code_enum specialization, this
// lets a FaceModelErrc convert to std::error_code implicitly.
std::error_code make_error_code(FaceModelErrc code) { return {static_cast<int>(code), faceModelCategory()}; }

FaceModelFiles FaceModelFiles::in(const std::filesystem::path& modelDirectory) {
  // The landmark model keeps its fixed system path whatever modelDirectory is.
  return {modelDirectory / expectedWeights.name, modelDirectory / expectedManifest.name, debianLandmarkModel};
}

std::filesystem::path defaultModelDirectory() {
  // An empty NIVORA_MODEL_DIR is ignored, as if it were unset.
  if (const char* overridden = std::getenv("NIVORA_MODEL_DIR"); overridden && *overridden) return overridden;
  std::error_code error;
  // For an executable at /opt/app/bin/nivora, the result is /opt/app/share/nivora-darodo/model.
  const auto executable = std::filesystem::read_symlink("/proc/self/exe", error);
  // The relative fallback resolves against the current working directory.
  if (error) return "share/nivora-darodo/model";
  return executable.parent_path().parent_path() / "share" / "nivora-darodo" / "model";
}

std::expected<std::vector<std::uint8_t>, FaceModelError> readVerified(const std::filesystem::path& path,
                                                                      const ExpectedModelFile& expected) {
  std::error_code error;
  // A failed status check counts as not a regular file and is reported as missing.
  if (!std::filesystem::is_regular_file(path, error)) {
    return std::unexpected(FaceModelError{make_error_code(FaceModelErrc::missing),
                                          "The face recognition model file " + path.string() + " is missing." +
                                              setupHint});
  }
  std::ifstream in(path, std::ios::binary);
  // Reads the whole file into memory before any check on its contents.
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // A file that fails to open leaves failbit set without eofbit, and is reported as unreadable.
  if (!in.good() && !in.eof()) {
    return std::unexpected(FaceModelError{make_error_code(FaceModelErrc::unreadable),
                                          "The face recognition model file " + path.string() + " cannot be read."});
  }
  // The size is compared before hashing, so a file of the wrong length is never hashed.
  if (bytes.size() != expected.size) {
    return std::unexpected(FaceModelError{
        make_error_code(FaceModelErrc::mismatch),
        "The face recognition model file " + path.string() + " has " + std::to_string(bytes.size()) +
            " bytes where " + std::to_string(expected.size) + " are expected: it is not the expected model." +
            setupHint});
  }
  if (sha256Hex(bytes) != expected.sha256) {
    return std::unexpected(FaceModelError{make_error_code(FaceModelErrc::mismatch),
                                          "The face recognition model file " + path.string() +
                                              " does not match the expected model (its SHA-256 differs)." +
                                              setupHint});
  }
  return bytes;
}

}  // namespace nivora::vision
