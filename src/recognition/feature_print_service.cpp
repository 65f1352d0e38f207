/*
 * Turns face crops into feature prints through the face engine and compares them. A crop is drawn
 * into a 320-pixel square, and normalization works out where the face box lands in it; the engine
 * then describes the square. The async entry points run this on the service's serial queue through
 * runOnQueue and post results to the main queue. archive and unarchive wrap the byte archive and
 * check that the prints suit this engine.
 */
#include "recognition/feature_print_service.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "recognition/face_analyzer.h"
#include "recognition/feature_print_archive.h"
#include "recognition/feature_print_error.h"

namespace nivora {

namespace {

// Runs `work` with the service if it still exists and delivers its result, or `unavailable`, on
// the main queue.
template <class Result, class Work, class Completion>
void runOnQueue(const std::weak_ptr<FeaturePrintService>& weakService, const std::shared_ptr<MainQueue>& mainQueue,
                Work work, Completion completion) {
  auto service = weakService.lock();
  auto compute = [&]() -> std::expected<Result, std::error_code> {
    // A service that is gone still gets an answer, unavailable, so the completion runs exactly
    // once either way.
    if (!service) return std::unexpected(make_error_code(FeaturePrintError::unavailable));
    return work(*service);
  };
  // compute runs synchronously here, so its by-reference captures stay valid.
  auto result = compute();
  // The service itself must not be destroyed on its own queue (a queue cannot join its own
  // thread), so whatever this work held is released on the main queue, after the answer.
  mainQueue->post([completion = std::move(completion), result = std::move(result),
                   released = std::move(service)]() mutable {
    completion(std::move(result));
    released.reset();
  });
}

}  // namespace

FeaturePrintService::FeaturePrintService(std::shared_ptr<FaceEngine> engine, std::shared_ptr<SerialQueue> queue,
                                         std::shared_ptr<MainQueue> mainQueue)
    : engine_(std::move(engine)), queue_(std::move(queue)), mainQueue_(std::move(mainQueue)) {}

FeaturePrintService::Normalization FeaturePrintService::normalization(int width, int height) {
  const double side = normalizedSide;
  // The larger scale covers the whole square, so a non-square crop overflows one side; e.g.
  // 200x100 gives scale 3.2, drawn 640x320, destination x -160.
  const double scale = std::max(side / width, side / height);
  const double drawnWidth = scale * width;
  const double drawnHeight = scale * height;
  // The face is taken as the crop's centre shrunk by 1 + 2 x 0.18 = 1.36; a 272-pixel square crop
  // drawn at 320 puts a 235.3-pixel face box 42.35 in from each edge.
  const double padded = 1 + 2 * FaceAnalyzer::cropPadding;
  const double faceWidth = drawnWidth / padded;
  const double faceHeight = drawnHeight / padded;
  return {.scale = scale,
          .destination = {(side - drawnWidth) * 0.5, (side - drawnHeight) * 0.5, drawnWidth, drawnHeight},
          .faceBox = {(side - faceWidth) * 0.5, (side - faceHeight) * 0.5, faceWidth, faceHeight}};
}

std::expected<Image, std::error_code> FeaturePrintService::normalizedFaceCrop(const Image& crop) {
  // This is checked first because normalization divides by the crop's width and height.
  if (crop.isEmpty()) return std::unexpected(make_error_code(FeaturePrintError::normalizationFailed));
  const auto placement = normalization(crop.width(), crop.height());
  auto image = engine_->render(crop, placement.destination, normalizedSide, normalizedSide);
  // Any other size is rejected, because faceBox is computed for exactly this square.
  if (!image || image->width() != normalizedSide || image->height() != normalizedSide) {
    return std::unexpected(make_error_code(FeaturePrintError::normalizationFailed));
  }
  return std::move(*image);
}

std::expected<FeaturePrint, std::error_code> FeaturePrintService::makeFeaturePrint(const Image& crop) {
  auto normalized = normalizedFaceCrop(crop);
  if (!normalized) return std::unexpected(normalized.error());
  auto descriptor = engine_->describe(*normalized, normalization(crop.width(), crop.height()).faceBox);
  // Engine failures keep the engine's error category; only an empty descriptor becomes
  // unavailable.
  if (!descriptor) return std::unexpected(descriptor.error());
  if (descriptor->empty()) return std::unexpected(make_error_code(FeaturePrintError::unavailable));
  return FeaturePrint(std::move(*descriptor));
}

void FeaturePrintService::makeFeaturePrintAsync(Image crop, FeaturePrintCompletion completion) {
  // The crop is moved into the task and the service is held weakly, so queued work does not keep
  // the service alive.
  queue_->async([weakSelf = weak_from_this(), mainQueue = mainQueue_, crop = std::move(crop),
                 completion = std::move(completion)]() mutable {
    runOnQueue<FeaturePrint>(
        weakSelf, mainQueue, [&](FeaturePrintService& service) { return service.makeFeaturePrint(crop); },
        std::move(completion));
  });
}

void FeaturePrintService::distancesAsync(Image crop, std::vector<FeaturePrint> enrolled,
                                         DistancesCompletion completion) {
  queue_->async([weakSelf = weak_from_this(), mainQueue = mainQueue_, crop = std::move(crop),
                 enrolled = std::move(enrolled), completion = std::move(completion)]() mutable {
    runOnQueue<std::vector<float>>(
        weakSelf, mainQueue, [&](FeaturePrintService& service) { return service.distances(crop, enrolled); },
        std::move(completion));
  });
}

std::expected<std::vector<float>, std::error_code> FeaturePrintService::distances(
    const Image& crop, const std::vector<FeaturePrint>& enrolled) {
  // The probe print is made once and compared with each enrolled print; with none enrolled the
  // answer is an empty list, but only if the probe succeeds.
  auto probe = makeFeaturePrint(crop);
  if (!probe) return std::unexpected(probe.error());
  std::vector<float> result;
  result.reserve(enrolled.size());
  for (const auto& print : enrolled) {
    auto value = distance(*probe, print);
    if (!value) return std::unexpected(value.error());
    result.push_back(*value);
  }
  return result;
}

std::expected<float, std::error_code> FeaturePrintService::distance(const FeaturePrint& from, const FeaturePrint& to) {
  return engine_->distance(from.descriptor(), to.descriptor());
}

std::expected<std::vector<std::uint8_t>, std::error_code> FeaturePrintService::archive(
    const std::vector<FeaturePrint>& prints) const {
  // The engine's length is written only for an empty list, since encode takes a non-empty list's
  // length from its first print.
  return feature_print_archive::encode(prints, engine_->descriptorLength());
}

std::expected<std::vector<FeaturePrint>, std::error_code> FeaturePrintService::unarchive(
    std::span<const std::uint8_t> bytes) const {
  auto prints = feature_print_archive::decode(bytes);
  if (!prints) return prints;
  const std::size_t length = engine_->descriptorLength();
  for (const auto& print : *prints) {
    const auto values = print.descriptor();
    // A print fails when its length differs from this engine's or any value is NaN or infinite; an
    // empty list passes with whatever length it was stored with.
    if (values.size() != length || !std::all_of(values.begin(), values.end(), [](float v) { return std::isfinite(v); })) {
      return std::unexpected(make_error_code(FeaturePrintError::invalidArchive));
    }
  }
  return prints;
}

}  // namespace nivora
