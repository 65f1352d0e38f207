#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace nivora::vision {

enum class FaceModelErrc {
  missing = 1,  // a model file is not there
  unreadable,   // a model file cannot be read
  mismatch,     // a model file is not the one the program was built for
  invalid,      // a model file's contents cannot be used
};

const std::error_category& faceModelCategory();
std::error_code make_error_code(FaceModelErrc code);

// Why the face engine cannot start: the code, and a description for the user that names the file
// and what to do.
struct FaceModelError {
  std::error_code code;
  std::string description;
};

// The files the face engine is made from.
struct FaceModelFiles {
  // Descriptor network weights and their manifest, from the npm package @vladmandic/face-api.
  std::filesystem::path weights;
  std::filesystem::path manifest;
  // dlib's 68-point shape predictor, from Debian's libdlib-data.
  std::filesystem::path landmarks;

  // The files in `modelDirectory`, and the shape predictor where Debian installs it.
  static FaceModelFiles in(const std::filesystem::path& modelDirectory);
};

// The descriptor network's files as the program expects them (the npm package's version 1.7.15).
struct ExpectedModelFile {
  const char* name;
  std::uintmax_t size;
  const char* sha256;
};
inline constexpr ExpectedModelFile expectedWeights{
    "face_recognition_model.bin", 6444032, "b413e420d6840b2775fba32008db6f3cddb07d485967fb42cfcf379c16a8c589"};
inline constexpr ExpectedModelFile expectedManifest{
    "face_recognition_model-weights_manifest.json", 19615,
    "cbaffa501b0b9275a12b63357a6843e7e30c054e1c9151e1a5f879b26e32986b"};
inline constexpr const char* debianLandmarkModel = "/usr/share/dlib/shape_predictor_68_face_landmarks.dat";

// Where the model files are: $NIVORA_MODEL_DIR when set, otherwise share/nivora-darodo/model beside
// the folder of the running executable (the layout of both the build tree and an installation).
std::filesystem::path defaultModelDirectory();

// The contents of a file checked against its expected size and SHA-256.
std::expected<std::vector<std::uint8_t>, FaceModelError> readVerified(const std::filesystem::path& path,
                                                                      const ExpectedModelFile& expected);

}  // namespace nivora::vision

template <>
struct std::is_error_code_enum<nivora::vision::FaceModelErrc> : std::true_type {};
