/*
 * Implements the face subcommand, which loads the face engine from the default model directory and
 * runs each named image through the same analyzer and feature-print service the face check uses.
 * FaceTool owns both, each on its own serial queue, and makes their asynchronous calls blocking by
 * running a RunLoop until the answer arrives. analyze prints one line per readable image. compare
 * first gathers an optional feature print per path, then prints a distance for every unordered
 * pair, with - where either print is missing.
 */
#include "app/face_command.h"

#include <cstdio>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/vision/dlib_face_engine.h"
#include "platform/vision/face_model_files.h"
#include "platform/vision/image_file.h"
#include "recognition/face_analyzer.h"
#include "recognition/feature_print_service.h"
#include "support/run_loop.h"
#include "support/serial_queue.h"

namespace nivora::cli {

namespace {

const char* const faceUsage =
    "Usage: nivora-darodo face analyze IMAGE...\n"
    "       nivora-darodo face compare IMAGE...\n"
    "\n"
    "Shows what the face engine sees in JPEG or PNG files, with the same analysis and\n"
    "comparison the face check uses.\n"
    "\n"
    "  analyze  one tab-separated line per image: path, guidance, face box (x y w h in\n"
    "           pixels, or -), eye openness (or -)\n"
    "  compare  one tab-separated line per pair of images: distance (or - when either image\n"
    "           has no usable face), path A, path B. The same person is at most 12.0 apart.\n";

// snprintf truncates output longer than the 32-byte buffer rather than overflowing it.
std::string format(double value, const char* pattern) {
  char text[32];
  std::snprintf(text, sizeof text, pattern, value);
  return text;
}

// One image through the analyzer (and the feature-print service when asked), on a run loop
// standing in for the main thread.
class FaceTool {
 public:
  // Both the analyzer and the service get the RunLoop as the queue their results return on, so
  // callbacks are delivered only while the loop is being run.
  explicit FaceTool(std::shared_ptr<FaceEngine> engine)
      : clock_(std::make_shared<SystemClock>()),
        loop_(std::make_shared<RunLoop>()),
        analyzer_(std::make_shared<FaceAnalyzer>(Duration::zero(), engine, clock_,
                                                 std::make_shared<ThreadSerialQueue>(FaceAnalyzer::queueLabel), loop_)),
        service_(std::make_shared<FeaturePrintService>(
            engine, std::make_shared<ThreadSerialQueue>(FeaturePrintService::queueLabel), loop_)) {}

  ~FaceTool() {
    // Work still on the queues lets go of the analyzer and the service on the main thread: run the
    // loop until it has, so that each queue is joined from outside its own thread.
    std::weak_ptr<FaceAnalyzer> analyzer = analyzer_;
    std::weak_ptr<FeaturePrintService> service = service_;
    // The strong references go first, so the weak copies expire only once nothing else holds the
    // objects, which is what the loop waits for.
    analyzer_.reset();
    service_.reset();
    loop_->runUntil([&] { return analyzer.expired() && service.expired(); });
  }

  AnalyzedFace analyze(const Image& image) {
    std::optional<AnalyzedFace> answer;
    // The callback writes into a local of this frame, so the method must keep running the loop
    // until the callback has filled it.
    analyzer_->analyze(CameraFrame{image, clock_->now()}, [&](AnalyzedFace face) { answer = std::move(face); });
    loop_->runUntil([&] { return answer.has_value(); });
    return std::move(*answer);
  }

  std::expected<FeaturePrint, std::error_code> featurePrint(const Image& crop) {
    std::optional<std::expected<FeaturePrint, std::error_code>> answer;
    // Same pattern as analyze: the print or error code is captured by reference and the loop runs
    // until it is set.
    service_->makeFeaturePrintAsync(crop, [&](auto result) { answer = std::move(result); });
    loop_->runUntil([&] { return answer.has_value(); });
    return std::move(*answer);
  }

  FeaturePrintService& service() { return *service_; }

 private:
  std::shared_ptr<SystemClock> clock_;
  std::shared_ptr<RunLoop> loop_;
  std::shared_ptr<FaceAnalyzer> analyzer_;
  std::shared_ptr<FeaturePrintService> service_;
};

std::string boxText(const std::optional<Rect>& box) {
  // A missing box prints "-"; otherwise each coordinate is rounded to whole pixels, so an x of
  // 12.6 prints as "13".
  if (!box) return "-";
  return format(box->x, "%.0f") + " " + format(box->y, "%.0f") + " " + format(box->width, "%.0f") + " " +
         format(box->height, "%.0f");
}

int runFace(std::span<const std::string> arguments, Streams streams) {
  // With no arguments the usage goes to the error stream with exit code 2; an explicit --help or
  // -h sends it to output with 0.
  if (arguments.empty() || arguments.front() == "--help" || arguments.front() == "-h") {
    (arguments.empty() ? streams.err : streams.out) << faceUsage;
    return arguments.empty() ? usageError : success;
  }
  const std::string& action = arguments.front();
  if (action != "analyze" && action != "compare") {
    streams.err << "nivora-darodo face: unknown action '" << action << "'\n" << faceUsage;
    return usageError;
  }
  const auto paths = arguments.subspan(1);
  if (paths.empty()) {
    streams.err << "nivora-darodo face " << action << ": name at least one image\n";
    return usageError;
  }

  // The model is loaded only after the arguments have been checked, so a usage mistake never loads
  // the engine.
  auto engine = vision::DlibFaceEngine::load(vision::FaceModelFiles::in(vision::defaultModelDirectory()));
  if (!engine) {
    streams.err << "nivora-darodo: " << engine.error().description << "\n";
    return failure;
  }
  FaceTool tool(*engine);

  int status = success;
  std::vector<std::optional<FeaturePrint>> prints;
  for (const auto& path : paths) {
    auto image = vision::readImageFile(path);
    // An unreadable image sets the exit status to failure but the loop goes on; in compare it
    // still gets an empty entry, keeping prints index-aligned with paths.
    if (!image) {
      streams.err << "nivora-darodo: " << image.error() << "\n";
      status = failure;
    }
    std::optional<AnalyzedFace> face;
    if (image) face = tool.analyze(*image);

    if (action == "analyze") {
      if (!face) continue;
      streams.out << path << "\t" << toString(face->guidance) << "\t" << boxText(face->faceBox) << "\t"
                  << (face->eyeOpenness ? format(*face->eyeOpenness, "%.3f") : "-") << "\n";
      continue;
    }
    std::optional<FeaturePrint> print;
    // A print is attempted only when the analysis produced a crop; a failed print is reported and
    // stored as empty.
    if (face && face->crop) {
      auto made = tool.featurePrint(*face->crop);
      if (made) {
        print = std::move(*made);
      } else {
        streams.err << "nivora-darodo: " << path << ": " << made.error().message() << "\n";
      }
    }
    prints.push_back(std::move(print));
  }

  if (action == "compare") {
    // Each unordered pair is printed once, in path order: three paths give (0,1), (0,2) and (1,2).
    for (std::size_t a = 0; a < paths.size(); ++a) {
      for (std::size_t b = a + 1; b < paths.size(); ++b) {
        std::string distance = "-";
        if (prints[a] && prints[b]) {
          auto value = tool.service().distance(*prints[a], *prints[b]);
          // The distance call can itself fail, which also leaves "-".
          if (value) distance = format(*value, "%.2f");
        }
        streams.out << distance << "\t" << paths[a] << "\t" << paths[b] << "\n";
      }
    }
  }
  return status;
}

}  // namespace

Command faceCommand() {
  return {"face", "face analyze|compare IMAGE...  show what the face engine sees in image files", runFace};
}

}  // namespace nivora::cli
