#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <span>
#include <system_error>
#include <vector>

#include "platform/face_engine.h"
#include "platform/image.h"
#include "recognition/feature_print.h"
#include "recognition/feature_printing.h"
#include "support/main_queue.h"
#include "support/serial_queue.h"

namespace nivora {

// Makes feature prints from face crops and measures how far apart they are, on its own serial
// queue, answering on the main queue; converts lists of feature prints to bytes and back on the
// caller's thread. One service is shared by everything that recognises faces.
//
// Lives in a shared_ptr (queued work holds it weakly; work that runs after the service is gone
// completes with FeaturePrintError::unavailable).
class FeaturePrintService : public FeaturePrinting, public std::enable_shared_from_this<FeaturePrintService> {
 public:
  static constexpr const char* queueLabel = "NivoraDarodo.feature-print";
  // Side in pixels of the square a crop is normalised to.
  static constexpr int normalizedSide = 320;


  FeaturePrintService(std::shared_ptr<FaceEngine> engine, std::shared_ptr<SerialQueue> queue,
                      std::shared_ptr<MainQueue> mainQueue);

  // The feature print of a face crop (as the face analyzer makes it), on the calling thread.
  std::expected<FeaturePrint, std::error_code> makeFeaturePrint(const Image& crop);

  // Returns at once; `completion` runs exactly once, on the main queue.
  void makeFeaturePrintAsync(Image crop, FeaturePrintCompletion completion) override;

  // The distances from the crop's feature print to each enrolled print, in the enrolled list's
  // order; the first failure fails the whole request. Returns at once; `completion` runs exactly
  // once, on the main queue.
  void distancesAsync(Image crop, std::vector<FeaturePrint> enrolled, DistancesCompletion completion) override;

  // Distance between two feature prints: smaller means more alike.
  std::expected<float, std::error_code> distance(const FeaturePrint& from, const FeaturePrint& to);

  // The byte form of a list of feature prints (see feature_print_archive.h).
  std::expected<std::vector<std::uint8_t>, std::error_code> archive(const std::vector<FeaturePrint>& prints) const;
  // Bytes that are not an archive fail in the archive's own category; an archive whose prints do
  // not suit this engine fails with FeaturePrintError::invalidArchive.
  std::expected<std::vector<FeaturePrint>, std::error_code> unarchive(std::span<const std::uint8_t> bytes) const;

  // Where the face box lies in the normalised square of a crop of `width` by `height` pixels:
  // the crop is the box padded on every side, drawn to fill the square.
  struct Normalization {
    double scale = 0;
    Rect destination;  // where the crop is drawn, in pixels of the square
    Rect faceBox;      // where the face box lands, in pixels of the square
  };
  static Normalization normalization(int width, int height);

 private:
  std::expected<Image, std::error_code> normalizedFaceCrop(const Image& crop);
  std::expected<std::vector<float>, std::error_code> distances(const Image& crop,
                                                                const std::vector<FeaturePrint>& enrolled);

  const std::shared_ptr<FaceEngine> engine_;
  const std::shared_ptr<SerialQueue> queue_;
  const std::shared_ptr<MainQueue> mainQueue_;
};

}  // namespace nivora
