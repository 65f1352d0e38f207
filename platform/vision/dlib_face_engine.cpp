/*
 * Detects faces, measures eye contours, crops, renders and describes faces with dlib and OpenCV.
 * load verifies the model files and builds one Models bundle that the engine owns. detectFaces
 * picks a reduction scale, and detect runs the HOG detector under detectorMutex and maps boxes
 * back to fractions of the image. landmarks and describe both run the shape predictor, landmarks
 * on a box given in fractions and describe on one given in pixels; describe feeds an aligned chip
 * to the network under networkMutex.
 */
#include "platform/vision/dlib_face_engine.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <string>

#include <dlib/image_processing.h>
#include <dlib/image_processing/frontal_face_detector.h>
#include <dlib/opencv/cv_image.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "platform/vision/face_descriptor_network.h"

namespace nivora::vision {

namespace {

constexpr double descriptorDistanceScale = 20.0;
// dlib's standard alignment: 150x150 chips with a quarter of padding around the landmarks.
constexpr double chipPadding = 0.25;

// A read-only OpenCV view of an image's pixels.
cv::Mat view(const Image& image) {
  // No pixels are copied: the Mat aliases the image's buffer. It must not outlive the image,
  // assumes rows packed at three bytes per pixel, and must not be written through.
  return cv::Mat(image.height(), image.width(), CV_8UC3, const_cast<std::uint8_t*>(image.data()));
}

// copyTo writes into pixels only when target already has rgb's size and type, so rgb must be 8-bit
// three-channel; it may be a non-contiguous region.
Image toImage(const cv::Mat& rgb) {
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(rgb.cols) * rgb.rows * 3);
  cv::Mat target(rgb.rows, rgb.cols, CV_8UC3, pixels.data());
  rgb.copyTo(target);
  return Image(rgb.cols, rgb.rows, std::move(pixels));
}

// dlib rectangles include their right and bottom edges, so x 10 with width 20 spans columns 10 to
// 29.
dlib::rectangle toDlib(const Rect& pixels) {
  return dlib::rectangle(std::lround(pixels.x), std::lround(pixels.y), std::lround(pixels.x + pixels.width) - 1,
                         std::lround(pixels.y + pixels.height) - 1);
}

}  // namespace

// Detector and network calls are serialized by their own mutexes; the predictor is called without
// a lock.
struct DlibFaceEngine::Models {
  std::mutex detectorMutex;
  dlib::frontal_face_detector detector = dlib::get_frontal_face_detector();
  dlib::shape_predictor predictor;  // const use is safe from several threads
  std::mutex networkMutex;
  std::unique_ptr<FaceDescriptorNetwork> network;
};

DlibFaceEngine::DlibFaceEngine(std::unique_ptr<Models> models, Options options)
    : models_(std::move(models)), options_(options) {}

DlibFaceEngine::~DlibFaceEngine() = default;

std::expected<std::shared_ptr<DlibFaceEngine>, FaceModelError> DlibFaceEngine::load(const FaceModelFiles& files,
                                                                                    Options options) {
  // The manifest and the weights are checked by readVerified against expectedManifest and
  // expectedWeights before the network is built from them.
  auto manifest = readVerified(files.manifest, expectedManifest);
  if (!manifest) return std::unexpected(manifest.error());
  auto weights = readVerified(files.weights, expectedWeights);
  if (!weights) return std::unexpected(weights.error());

  auto models = std::make_unique<Models>();
  const std::string manifestText(manifest->begin(), manifest->end());
  auto network = FaceDescriptorNetwork::load(manifestText, *weights);
  if (!network) return std::unexpected(network.error());
  models->network = std::move(*network);

  std::error_code error;
  if (!std::filesystem::is_regular_file(files.landmarks, error)) {
    return std::unexpected(FaceModelError{make_error_code(FaceModelErrc::missing),
                                          "The face landmark model " + files.landmarks.string() +
                                              " is missing. Install the Debian package libdlib-data "
                                              "(./scripts/setup does)."});
  }
  try {
    std::ifstream in(files.landmarks, std::ios::binary);
    dlib::deserialize(models->predictor, in);
  } catch (const std::exception&) {
    return std::unexpected(FaceModelError{make_error_code(FaceModelErrc::invalid),
                                          "The face landmark model " + files.landmarks.string() +
                                              " cannot be read. Reinstall the Debian package libdlib-data."});
  }
  // landmarks reads points 36 to 47 as eye contours of the 68-point layout, so any other point
  // count is refused.
  if (models->predictor.num_parts() != 68) {
    return std::unexpected(FaceModelError{make_error_code(FaceModelErrc::mismatch),
                                          "The face landmark model " + files.landmarks.string() +
                                              " is not the 68-point model."});
  }
  // make_shared cannot reach the private constructor, so new is used.
  return std::shared_ptr<DlibFaceEngine>(new DlibFaceEngine(std::move(models), options));
}

std::expected<std::vector<FaceObservation>, std::error_code> DlibFaceEngine::detectFaces(const Image& image) {
  if (image.isEmpty()) return std::unexpected(make_error_code(FaceEngineErrc::detectionFailed));
  const double longest = std::max(image.width(), image.height());
  // The scale never exceeds 1, so images are never enlarged. For 1920x1080 the side limit allows
  // 1600/1920 ≈ 0.83, so the 0.8 option wins and 1536x864 is searched; for 4000x3000 the limit
  // gives 0.4, so 1600x1200 is searched.
  const double scale = std::min({1.0, options_.detectionScale, options_.maximumDetectionSide / longest});
  return detect(image, scale);
}

std::expected<std::vector<FaceObservation>, std::error_code> DlibFaceEngine::detectFacesAtFullResolution(
    const Image& image) {
  if (image.isEmpty()) return std::unexpected(make_error_code(FaceEngineErrc::detectionFailed));
  return detect(image, 1.0);
}

std::expected<std::vector<FaceObservation>, std::error_code> DlibFaceEngine::detect(const Image& image,
                                                                                    double scale) {
  try {
    cv::Mat gray;
    cv::cvtColor(view(image), gray, cv::COLOR_RGB2GRAY);
    if (scale < 1.0) {
      cv::Mat reduced;
      // Each side is rounded and kept at least one pixel.
      const cv::Size size(std::max(1L, std::lround(image.width() * scale)), std::max(1L, std::lround(image.height() * scale)));
      cv::resize(gray, reduced, size, 0, 0, cv::INTER_AREA);
      gray = reduced;
    }
    // The ratios come from the actual reduced size, not from scale, so rounding cannot skew the
    // mapping back: a 1001-pixel width at 0.8 becomes 801, and scaleX is 801/1001.
    const double scaleX = static_cast<double>(gray.cols) / image.width();
    const double scaleY = static_cast<double>(gray.rows) / image.height();

    std::vector<dlib::rectangle> found;
    {
      dlib::cv_image<unsigned char> searched(gray);
      // Only the detector call holds the lock; conversion and resizing can run concurrently.
      std::lock_guard lock(models_->detectorMutex);
      found = models_->detector(searched);
    }
    std::vector<FaceObservation> faces;
    for (const auto& box : found) {
      const double x = box.left() / scaleX, y = box.top() / scaleY;
      const double w = box.width() / scaleX, h = box.height() / scaleY;
      FaceObservation face;
      // Boxes are returned as fractions of the full image's width and height, whatever scale was
      // searched.
      face.boundingBox = {x / image.width(), y / image.height(), w / image.width(), h / image.height()};
      faces.push_back(std::move(face));
    }
    return faces;
  } catch (const std::exception&) {
    return std::unexpected(make_error_code(FaceEngineErrc::detectionFailed));
  }
}

std::expected<FaceLandmarks, std::error_code> DlibFaceEngine::landmarks(const Image& image, const Rect& box) {
  // The negated comparisons also reject NaN sizes, since NaN > 0 is false.
  if (image.isEmpty() || !(box.width > 0) || !(box.height > 0)) {
    return std::unexpected(make_error_code(FaceEngineErrc::landmarksFailed));
  }
  try {
    const Rect pixels{box.x * image.width(), box.y * image.height(), box.width * image.width(),
                      box.height * image.height()};
    cv::Mat rgb = view(image);
    dlib::cv_image<dlib::rgb_pixel> searched(rgb);
    const auto shape = models_->predictor(searched, toDlib(pixels));

    // Level the eye contours along the line through the outer eye corners (points 36 and 45), so
    // that a tilted head does not widen the vertical extent of an eye.
    const auto outerLeft = shape.part(36), outerRight = shape.part(45);
    // With outer corners at (100, 120) and (200, 140), the angle is atan2(20, 100) ≈ 0.197
    // radians; each point is turned back by that much about the box centre, making the corner line
    // horizontal.
    const double angle = std::atan2(double(outerRight.y() - outerLeft.y()), double(outerRight.x() - outerLeft.x()));
    const double cosine = std::cos(-angle), sine = std::sin(-angle);
    const double centerX = pixels.x + pixels.width / 2, centerY = pixels.y + pixels.height / 2;
    auto levelled = [&](unsigned long first) {
      std::vector<Point> eye;
      for (unsigned long i = first; i < first + 6; ++i) {
        const double dx = shape.part(i).x() - centerX, dy = shape.part(i).y() - centerY;
        const double x = centerX + dx * cosine - dy * sine;
        const double y = centerY + dx * sine + dy * cosine;
        // Results are fractions of the box, not of the image.
        eye.push_back({(x - pixels.x) / pixels.width, (y - pixels.y) / pixels.height});
      }
      return eye;
    };
    return FaceLandmarks{.leftEye = levelled(36), .rightEye = levelled(42)};
  } catch (const std::exception&) {
    return std::unexpected(make_error_code(FaceEngineErrc::landmarksFailed));
  }
}

std::optional<Image> DlibFaceEngine::crop(const Image& image, const Rect& rect) {
  // The rectangle is in pixels and rounded; any part outside the image rejects it instead of being
  // clipped.
  const long x = std::lround(rect.x), y = std::lround(rect.y);
  const long w = std::lround(rect.width), h = std::lround(rect.height);
  if (image.isEmpty() || w <= 0 || h <= 0 || x < 0 || y < 0 || x + w > image.width() || y + h > image.height()) {
    return std::nullopt;
  }
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(w) * h * 3);
  for (long row = 0; row < h; ++row) {
    // Rows are copied one at a time because a sub-rectangle's rows are not contiguous in the
    // source.
    std::copy_n(image.pixel(static_cast<int>(x), static_cast<int>(y + row)), w * 3, pixels.data() + row * w * 3);
  }
  return Image(static_cast<int>(w), static_cast<int>(h), std::move(pixels));
}

std::optional<Image> DlibFaceEngine::render(const Image& source, const Rect& destination, int width, int height) {
  if (source.isEmpty() || width <= 0 || height <= 0) return std::nullopt;
  const long drawnWidth = std::lround(destination.width), drawnHeight = std::lround(destination.height);
  if (drawnWidth <= 0 || drawnHeight <= 0) return std::nullopt;
  try {
    cv::Mat canvas(height, width, CV_8UC3, cv::Scalar(0, 0, 0));
    cv::Mat scaled;
    // Area averaging is used only when both sides shrink; otherwise cubic interpolation is used.
    const bool shrinking = drawnWidth < source.width() && drawnHeight < source.height();
    cv::resize(view(source), scaled, cv::Size(static_cast<int>(drawnWidth), static_cast<int>(drawnHeight)), 0, 0,
               shrinking ? cv::INTER_AREA : cv::INTER_CUBIC);
    const long left = std::lround(destination.x), top = std::lround(destination.y);
    // Only the part of the drawn image that falls on the canvas is copied; the rest of the canvas
    // stays black.
    const cv::Rect onCanvas = cv::Rect(static_cast<int>(left), static_cast<int>(top), scaled.cols, scaled.rows) &
                              cv::Rect(0, 0, width, height);
    if (!onCanvas.empty()) {
      // The source region is offset by the clipping: a left of -10 makes onCanvas.x 0, so scaled
      // is read from column 10.
      scaled(cv::Rect(onCanvas.x - static_cast<int>(left), onCanvas.y - static_cast<int>(top), onCanvas.width,
                      onCanvas.height))
          .copyTo(canvas(onCanvas));
    }
    return toImage(canvas);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

std::expected<std::vector<float>, std::error_code> DlibFaceEngine::describe(const Image& image, const Rect& faceBox) {
  if (image.isEmpty() || !(faceBox.width > 0) || !(faceBox.height > 0)) {
    return std::unexpected(make_error_code(FaceEngineErrc::descriptionFailed));
  }
  try {
    cv::Mat rgb = view(image);
    dlib::cv_image<dlib::rgb_pixel> source(rgb);
    // faceBox goes to toDlib unchanged, so unlike the box passed to landmarks it is in pixels.
    const auto shape = models_->predictor(source, toDlib(faceBox));
    dlib::matrix<dlib::rgb_pixel> chip;
    // The chip is aligned from the landmark shape, at the network's chip side with chipPadding.
    dlib::extract_image_chip(source, dlib::get_face_chip_details(shape, FaceDescriptorNetwork::chipSide, chipPadding),
                             chip);
    // The lock is taken only after alignment, around the network call.
    std::lock_guard lock(models_->networkMutex);
    return models_->network->describe(chip);
  } catch (const std::exception&) {
    return std::unexpected(make_error_code(FaceEngineErrc::descriptionFailed));
  }
}

std::expected<float, std::error_code> DlibFaceEngine::distance(std::span<const float> a, std::span<const float> b) {
  // Both descriptors must have exactly the network's length.
  if (a.size() != b.size() || a.size() != FaceDescriptorNetwork::descriptorLength) {
    return std::unexpected(make_error_code(FaceEngineErrc::incompatibleDescriptors));
  }
  double sum = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const double difference = double(a[i]) - double(b[i]);
    sum += difference * difference;
  }
  return static_cast<float>(descriptorDistanceScale * std::sqrt(sum));
}

std::size_t DlibFaceEngine::descriptorLength() const { return FaceDescriptorNetwork::descriptorLength; }

}  // namespace nivora::vision
