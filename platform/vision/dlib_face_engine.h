#pragma once

#include <expected>
#include <memory>
#include <mutex>

#include "platform/face_engine.h"
#include "platform/vision/face_model_files.h"

namespace nivora::vision {

class FaceDescriptorNetwork;

// The face engine on dlib: the HOG frontal face detector, the 68-point shape predictor and the
// 128-value ResNet descriptor. Distance is 20 times the Euclidean distance of raw descriptors, so
// dlib's same-person radius 0.6 becomes 12.0.
class DlibFaceEngine final : public FaceEngine {
 public:
  struct Options {
    // The detector finds faces from 80 pixels up. Frames are searched at this scale (0.8 finds
    // faces from 100 pixels up) to keep one analysed frame well inside a tenth of a second.
    double detectionScale = 0.8;
    // Large images are searched at most this many pixels wide and high.
    int maximumDetectionSide = 1600;
  };

  // Loads and checks the model files; fails with a description of what is missing or wrong.
  static std::expected<std::shared_ptr<DlibFaceEngine>, FaceModelError> load(const FaceModelFiles& files,
                                                                             Options options);
  static std::expected<std::shared_ptr<DlibFaceEngine>, FaceModelError> load(const FaceModelFiles& files) {
    return load(files, Options{});
  }

  ~DlibFaceEngine() override;

  std::expected<std::vector<FaceObservation>, std::error_code> detectFaces(const Image& image) override;
  std::expected<FaceLandmarks, std::error_code> landmarks(const Image& image, const Rect& boundingBox) override;
  std::optional<Image> crop(const Image& image, const Rect& rect) override;
  std::optional<Image> render(const Image& source, const Rect& destination, int width, int height) override;
  std::expected<std::vector<float>, std::error_code> describe(const Image& image, const Rect& faceBox) override;
  std::expected<float, std::error_code> distance(std::span<const float> a, std::span<const float> b) override;
  std::size_t descriptorLength() const override;

  // Full-resolution detection with no reduction: the baseline the benchmark compares against.
  std::expected<std::vector<FaceObservation>, std::error_code> detectFacesAtFullResolution(const Image& image);

 private:
  struct Models;
  DlibFaceEngine(std::unique_ptr<Models> models, Options options);
  std::expected<std::vector<FaceObservation>, std::error_code> detect(const Image& image, double scale);

  std::unique_ptr<Models> models_;
  Options options_;
};

}  // namespace nivora::vision
