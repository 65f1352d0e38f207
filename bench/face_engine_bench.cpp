// Times one analysed frame (detection on the reduced frame, landmarks, crop) and one comparison
// (normalisation, feature print, five distances) on a 640x480 frame with one face, single-threaded
// and with OpenBLAS's default threads, against plain full-resolution HOG detection in the same run.
#include <cstdio>
#include <memory>
#include <thread>

#include "bench/bench_support.h"
#include "platform/vision/dlib_face_engine.h"
#include "platform/vision/face_model_files.h"
#include "platform/vision/image_file.h"
#include "recognition/face_analyzer.h"
#include "recognition/feature_print_service.h"

using namespace nivora;

int main(int argc, char** argv) {
  const auto faces = bench::folder("NIVORA_FACES_DIR", NIVORA_BENCH_FACES_DIR);
  const auto photoPath = argc > 1 ? std::filesystem::path(argv[1]) : faces / "london_004" / "neutral.jpg";
  auto engine = vision::DlibFaceEngine::load(vision::FaceModelFiles::in(vision::defaultModelDirectory()));
  if (!engine) {
    std::fprintf(stderr, "%s\n", engine.error().description.c_str());
    return 1;
  }
  auto photo = vision::readImageFile(photoPath);
  if (!photo) {
    std::fprintf(stderr, "%s\n", photo.error().c_str());
    return 1;
  }
  // The photo fitted into a 640x480 camera frame.
  const double scale = std::min(640.0 / photo->width(), 480.0 / photo->height());
  // The photo is scaled to fit 640x480 and centred, with the unused band left as border: a
  // 1000x750 photo gets min(0.64, 0.64) = 0.64 and fills the frame at offset 0, while a 500x800
  // photo gets min(1.28, 0.6) = 0.6 and becomes 300x480 at x = (640 - 300) / 2 = 170.
  const Image frame = *(*engine)->render(
      *photo, Rect{(640 - photo->width() * scale) / 2, (480 - photo->height() * scale) / 2, photo->width() * scale,
                   photo->height() * scale},
      640, 480);

  // One inline queue serves as both the serial queue and the main queue, so every analysis and
  // comparison completion has run before the call returns, which is why `analysed` can be read
  // right after `analyze`.
  auto queue = std::make_shared<bench::InlineQueue>();
  auto analyzer =
      std::make_shared<FaceAnalyzer>(Duration::zero(), *engine, std::make_shared<SystemClock>(), queue, queue);
  auto service = std::make_shared<FeaturePrintService>(*engine, queue, queue);

  AnalyzedFace analysed;
  analyzer->analyze(CameraFrame{frame, {}}, [&](AnalyzedFace face) { analysed = std::move(face); });
  // Only a valid result is used, because the crop and face box dereferenced below are taken from
  // it.
  if (analysed.guidance != FaceGuidance::valid) {
    std::fprintf(stderr, "%s: no usable face in the frame (%s)\n", photoPath.c_str(),
                 std::string(toString(analysed.guidance)).c_str());
    return 1;
  }
  const Image crop = *analysed.crop;
  const FeaturePrint enrolledPrint = *service->makeFeaturePrint(crop);
  // Five copies of one print make each comparison compute five distances, as it would against a
  // five-print profile.
  const std::vector<FeaturePrint> enrolled(5, enrolledPrint);

  std::printf("frame: %s fitted into 640x480, face box %.0fx%.0f px\n", photoPath.filename().c_str(),
              analysed.faceBox->width, analysed.faceBox->height);
  std::printf("BLAS: %s\n", bench::blasDescription().c_str());
  std::printf("%-22s %14s %16s %12s %20s\n", "threads", "analysed frame", "full-res HOG", "ratio", "comparison (5 prints)");

  // `hardware_concurrency` may report 0, so the default is at least 1; on a one-core machine both
  // rows run single-threaded.
  const unsigned defaultThreads = std::max(1u, std::thread::hardware_concurrency());
  for (unsigned threads : {1u, defaultThreads}) {
    // Without OpenBLAS the setter is not found; the single-thread row still runs with the BLAS's
    // own threading, and the default-threads row is skipped.
    if (!bench::setBlasThreads(static_cast<int>(threads)) && threads != 1) break;
    const int runs = 31;
    // Each figure is the median of 31 timed runs after one warm-up run.
    const double analysedMs = bench::medianMilliseconds(runs, [&] {
      analyzer->analyze(CameraFrame{frame, {}}, [&](AnalyzedFace face) { analysed = std::move(face); });
    });
    const double baselineMs = bench::medianMilliseconds(runs, [&] { (void)(*engine)->detectFacesAtFullResolution(frame); });
    const double comparisonMs = bench::medianMilliseconds(runs, [&] {
      // The completion runs inline; a failed comparison aborts rather than being timed as a fast
      // one.
      service->distancesAsync(crop, enrolled, [](auto result) {
        if (!result) std::abort();
      });
    });
    char label[32];
    std::snprintf(label, sizeof label, threads == 1 ? "1 (single)" : "%u (default)", threads);
    // A ratio below 1 means the analysed frame is faster than plain full-resolution HOG on the
    // same frame.
    std::printf("%-22s %11.1f ms %13.1f ms %11.2fx %17.1f ms\n", label, analysedMs, baselineMs, analysedMs / baselineMs,
                comparisonMs);
  }
  std::printf("targets: analysed frame <= 30 ms, comparison <= 50 ms\n");
  return 0;
}
