/*
 * Shared helpers for tests on real faces: where the model files are, one dlib engine loaded for
 * the whole test program, and face photos read from the shared face folder. Loading or reading
 * failures throw with the underlying error's text.
 */
#pragma once

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "platform/vision/dlib_face_engine.h"
#include "platform/vision/face_model_files.h"
#include "platform/vision/image_file.h"
#include "tests/doubles/faces.h"

namespace nivora::testing {

// The model files of this build ($NIVORA_MODEL_DIR overrides).
inline std::filesystem::path modelDirectory() {
  // An empty value is ignored, as if the variable were unset.
  if (const char* overridden = std::getenv("NIVORA_MODEL_DIR"); overridden && *overridden) return overridden;
  return NIVORA_TEST_MODEL_DIR;
}

// The real engine, loaded once for the whole test program.
inline std::shared_ptr<vision::DlibFaceEngine> realEngine() {
  // Loaded on the first call only; if loading throws, the static stays uninitialised and the next
  // call tries again.
  static const auto engine = [] {
    auto loaded = vision::DlibFaceEngine::load(vision::FaceModelFiles::in(modelDirectory()));
    if (!loaded) throw std::runtime_error(loaded.error().description);
    return *loaded;
  }();
  return engine;
}

inline Image facePhoto(const std::string& relativePath) {
  const auto path = facesDirectory() / relativePath;
  auto image = vision::readImageFile(path);
  if (!image) throw std::runtime_error(image.error() + " (set NIVORA_FACES_DIR to the face photo folder)");
  return *image;
}

}  // namespace nivora::testing
