/*
 * Checks each camera frame for a single usable face and answers with a FaceGuidance verdict.
 * analyze moves the frame to the analyzer's serial queue. There work applies the throttle and asks
 * the engine for faces, plus landmarks when exactly one face is found. result then grades that
 * face by size and position and asks the engine for a padded crop. The answer is posted to the
 * main queue; lastAnalysis_ is the only mutable state.
 */
#include "recognition/face_analyzer.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace nivora {

namespace {

// A verdict without crop or eye openness.
AnalyzedFace verdict(FaceGuidance guidance, std::optional<Rect> faceBox = std::nullopt) {
  AnalyzedFace face;
  face.guidance = guidance;
  face.faceBox = faceBox;
  return face;
}

}  // namespace

FaceAnalyzer::FaceAnalyzer(Duration interval, std::shared_ptr<FaceEngine> engine, std::shared_ptr<const Clock> clock,
                           std::shared_ptr<SerialQueue> queue, std::shared_ptr<MainQueue> mainQueue)
    : interval_(interval),
      engine_(std::move(engine)),
      clock_(std::move(clock)),
      queue_(std::move(queue)),
      mainQueue_(std::move(mainQueue)) {}

void FaceAnalyzer::analyze(const CameraFrame& frame, std::function<void(AnalyzedFace)> completion) {
  std::weak_ptr<FaceAnalyzer> weakSelf = weak_from_this();
  // The frame is copied into the task because analyze returns before the queue runs it, and only a
  // weak reference goes in, so queued frames do not keep the analyzer alive.
  queue_->async([weakSelf, frame, completion = std::move(completion)]() mutable {
    auto self = weakSelf.lock();
    if (!self) return;
    self->work(frame, completion);
    // The last owner may have let go while this frame was analysed. Whatever is released here
    // must not be destroyed on the analyzer's own queue (a queue cannot join its own thread), so
    // the final release happens on the main queue.
    auto mainQueue = self->mainQueue_;
    mainQueue->post([released = std::move(self)]() mutable { released.reset(); });
  });
}

void FaceAnalyzer::work(const CameraFrame& frame, std::function<void(AnalyzedFace)>& completion) {
  const TimePoint now = clock_->now();
  // An elapsed time equal to the interval passes.
  if (lastAnalysis_ && now - *lastAnalysis_ < interval_) return;
  // This is recorded before the image check, so a frame with no image still starts a new interval
  // and drops the frames that follow within it.
  lastAnalysis_ = clock_->now();

  if (!frame.image || frame.image->isEmpty()) return;
  const Image& image = *frame.image;

  AnalyzedFace answer;
  auto detected = engine_->detectFaces(image);
  // A failed detection answers poorQuality, not noFace; result keeps noFace for a detection that
  // found nothing.
  if (!detected) {
    answer = verdict(FaceGuidance::poorQuality);
  } else {
    std::vector<FaceObservation> faces = std::move(*detected);
    // Landmarks are fetched only for a single face, because result rejects every other count
    // before eye openness is measured.
    if (faces.size() == 1) {
      // A landmark failure is not fatal: the face stays, without landmarks.
      if (auto landmarks = engine_->landmarks(image, faces.front().boundingBox)) {
        faces.front().landmarks = std::move(*landmarks);
      }
    }
    answer = result(faces, image);
  }
  mainQueue_->post([completion = std::move(completion), answer = std::move(answer)]() mutable {
    completion(std::move(answer));
  });
}

AnalyzedFace FaceAnalyzer::result(const std::vector<FaceObservation>& faces, const Image& image) {
  if (faces.empty()) return verdict(FaceGuidance::noFace);
  if (faces.size() > 1) return verdict(FaceGuidance::multipleFaces);

  const FaceObservation& face = faces.front();
  const Rect& box = face.boundingBox;
  // pixelBox is only carried in the answer; the size and centre tests below use the normalised
  // box.
  const Rect pixelBox{box.x * image.width(), box.y * image.height(), box.width * image.width(),
                      box.height * image.height()};

  if (box.width < minimumFaceFraction || box.height < minimumFaceFraction) {
    return verdict(FaceGuidance::tooSmall, pixelBox);
  }
  const double centerX = box.x + box.width / 2;
  const double centerY = box.y + box.height / 2;
  // Example: x 0.9 and width 0.08 put the centre at 0.94, which is 0.44 from the middle, at least
  // 0.42, so the face is offCenter.
  if (std::abs(centerX - 0.5) >= maximumCenterOffset || std::abs(centerY - 0.5) >= maximumCenterOffset) {
    return verdict(FaceGuidance::offCenter, pixelBox);
  }

  auto crop = engine_->crop(image, paddedRect(box, image.width(), image.height()));
  // A crop the engine cannot make, or makes empty, gives poorQuality but still reports the face
  // box.
  if (!crop || crop->isEmpty()) return verdict(FaceGuidance::poorQuality, pixelBox);
  return {.guidance = FaceGuidance::valid,
          .crop = std::move(*crop),
          .eyeOpenness = eyeOpenness(face),
          .faceBox = pixelBox};
}

Rect FaceAnalyzer::paddedRect(const Rect& normalizedBox, int width, int height) {
  const double w = normalizedBox.width * width;
  const double h = normalizedBox.height * height;
  double minX = normalizedBox.x * width - cropPadding * w;
  double minY = normalizedBox.y * height - cropPadding * h;
  double maxX = normalizedBox.x * width + w + cropPadding * w;
  double maxY = normalizedBox.y * height + h + cropPadding * h;

  // Clipping comes before rounding so the rectangle stays inside the frame; a box lying wholly
  // outside collapses and the empty Rect is returned.
  minX = std::max(minX, 0.0);
  minY = std::max(minY, 0.0);
  maxX = std::min(maxX, static_cast<double>(width));
  maxY = std::min(maxY, static_cast<double>(height));
  if (maxX <= minX || maxY <= minY) return {};

  // Example: a 1000x800 frame with box x 0.4, y 0.3, width 0.2, height 0.25 gives a 200x200 pixel
  // box, grown by 36 on each side to {364, 204, 272, 272}.
  minX = std::floor(minX);
  minY = std::floor(minY);
  maxX = std::ceil(maxX);
  maxY = std::ceil(maxY);
  return {minX, minY, maxX - minX, maxY - minY};
}

namespace {

std::optional<double> eyeRatio(const std::vector<Point>& points) {
  if (points.size() < 4) return std::nullopt;
  auto [minX, maxX] = std::minmax_element(points.begin(), points.end(),
                                          [](const Point& a, const Point& b) { return a.x < b.x; });
  auto [minY, maxY] = std::minmax_element(points.begin(), points.end(),
                                          [](const Point& a, const Point& b) { return a.y < b.y; });
  // Height is the spread of y over all points and width the spread of x; e.g. x from 10 to 30 and
  // y from 18 to 24 give 6 / 20 = 0.3.
  if (!(maxX->x > minX->x)) return std::nullopt;
  return (maxY->y - minY->y) / (maxX->x - minX->x);
}

}  // namespace

std::optional<double> FaceAnalyzer::eyeOpenness(const FaceObservation& face) {
  if (!face.landmarks) return std::nullopt;
  const auto left = eyeRatio(face.landmarks->leftEye);
  const auto right = eyeRatio(face.landmarks->rightEye);
  if (!left || !right) return std::nullopt;
  return ((0 + *left) + *right) * 0.5;
}

}  // namespace nivora
