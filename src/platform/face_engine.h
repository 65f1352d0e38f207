#pragma once

#include <expected>
#include <optional>
#include <span>
#include <system_error>
#include <vector>

#include "platform/geometry.h"
#include "platform/image.h"

namespace nivora {

// Failures of the face engine's operations.
enum class FaceEngineErrc {
  detectionFailed = 1,     // the image could not be searched for faces
  landmarksFailed,         // the face's landmarks could not be found
  descriptionFailed,       // no descriptor could be made of the face
  incompatibleDescriptors, // two descriptors of different kinds cannot be compared
};

const std::error_category& faceEngineCategory();
std::error_code make_error_code(FaceEngineErrc code);

// The eye contours of one face, in coordinates normalised to the face box (0 to 1 across the
// box's width and height, origin at the box's top left). The contours are levelled: rotated
// about the box centre so that the line through the outer eye corners is horizontal. On a tilted
// head the axis-aligned height-to-width ratio of an unlevelled contour is several times too large,
// which would read a closed eye as open.
struct FaceLandmarks {
  std::vector<Point> leftEye;   // the eye on the left of the image
  std::vector<Point> rightEye;  // the eye on the right of the image
};

struct FaceObservation {
  // The face's box normalised to the image: 0 to 1 across its width and height, origin at the
  // image's top left.
  Rect boundingBox;
  std::optional<FaceLandmarks> landmarks;
};

// Face detection, landmarks, image cropping and drawing, and face descriptors. Every operation
// may be called from any thread, also concurrently; none keeps the images it is given.
class FaceEngine {
 public:
  virtual ~FaceEngine() = default;

  // Every face found in the image, without landmarks.
  virtual std::expected<std::vector<FaceObservation>, std::error_code> detectFaces(const Image& image) = 0;

  // The landmarks of the face in `boundingBox` (normalised to the image, as detectFaces gives it).
  virtual std::expected<FaceLandmarks, std::error_code> landmarks(const Image& image, const Rect& boundingBox) = 0;

  // The part of the image inside `rect` (whole pixels, inside the image), or nothing when the
  // rectangle is empty or not inside the image.
  virtual std::optional<Image> crop(const Image& image, const Rect& rect) = 0;

  // A `width` by `height` opaque black image with `source` drawn scaled into `destination`
  // (pixels, may reach beyond the canvas: what falls outside is cut off), with high-quality
  // interpolation. Nothing when the image cannot be made.
  virtual std::optional<Image> render(const Image& source, const Rect& destination, int width, int height) = 0;

  // The descriptor of the face whose box (in pixels of `image`) is known; the face is not
  // searched for again.
  virtual std::expected<std::vector<float>, std::error_code> describe(const Image& image, const Rect& faceBox) = 0;

  // How far apart two descriptors are: 0 for the same, larger for less alike.
  virtual std::expected<float, std::error_code> distance(std::span<const float> a, std::span<const float> b) = 0;

  // The number of values in every descriptor this engine makes.
  virtual std::size_t descriptorLength() const = 0;
};

}  // namespace nivora

template <>
struct std::is_error_code_enum<nivora::FaceEngineErrc> : std::true_type {};
