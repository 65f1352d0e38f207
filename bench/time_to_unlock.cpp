// Time from the camera's first frame to "unlocked" for the recorded blink clip of an enrolled man,
// with the real face engine, camera and sessions; and how long one analysed frame and one
// comparison take inside the running session.
//
//   time_to_unlock [RUNS]      (the faces folder: NIVORA_FACES_DIR, else the configured one)
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <numeric>
#include <vector>

#include "app/face_services.h"
#include "bench/bench_support.h"
#include "darodo/unlock_view_model.h"
#include "platform/vision/image_file.h"
#include "support/run_loop.h"
#include "tests/doubles/fake_keychain.h"

namespace {

using namespace nivora;
namespace fs = std::filesystem;
using Steady = std::chrono::steady_clock;

double milliseconds(Steady::duration duration) { return std::chrono::duration<double, std::milli>(duration).count(); }

// Picks by rounded rank from a sorted copy and gives 0 for no values; fraction 0 is the minimum
// and 1 the maximum, and with 7 runs the median is index 0.5 * 6 + 0.5 = 3.5, so 3.
double percentile(std::vector<double> values, double fraction) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[std::min(values.size() - 1, static_cast<std::size_t>(fraction * (values.size() - 1) + 0.5))];
}

// Times every answered request, from the call to the answer on the main thread.
class TimedAnalysis final : public FaceAnalysis {
 public:
  // `samples` is held by reference, so the vector must outlive the wrapper; in `main` it lives for
  // the whole program.
  TimedAnalysis(std::shared_ptr<FaceAnalysis> inner, std::vector<double>& samples) : inner_(std::move(inner)), samples_(samples) {}
  void analyze(const CameraFrame& frame, std::function<void(AnalyzedFace)> completion) override {
    const auto started = Steady::now();
    // The clock stops when the answer arrives, so each sample includes any wait before the inner
    // analyzer starts, not just the analysis itself.
    inner_->analyze(frame, [this, started, completion = std::move(completion)](AnalyzedFace face) {
      samples_.push_back(milliseconds(Steady::now() - started));
      completion(std::move(face));
    });
  }

 private:
  std::shared_ptr<FaceAnalysis> inner_;
  std::vector<double>& samples_;
};

// Times only `distancesAsync`; feature prints made through it pass straight through, so the
// samples hold comparisons alone.
class TimedPrinting final : public FeaturePrinting {
 public:
  TimedPrinting(std::shared_ptr<FeaturePrinting> inner, std::vector<double>& samples) : inner_(std::move(inner)), samples_(samples) {}
  void makeFeaturePrintAsync(Image crop, FeaturePrintCompletion completion) override {
    inner_->makeFeaturePrintAsync(std::move(crop), std::move(completion));
  }
  void distancesAsync(Image crop, std::vector<FeaturePrint> enrolled, DistancesCompletion completion) override {
    const auto started = Steady::now();
    inner_->distancesAsync(std::move(crop), std::move(enrolled),
                           [this, started, completion = std::move(completion)](auto result) {
                             samples_.push_back(milliseconds(Steady::now() - started));
                             completion(std::move(result));
                           });
  }

 private:
  std::shared_ptr<FeaturePrinting> inner_;
  std::vector<double>& samples_;
};

}  // namespace

int main(int argc, char** argv) {
  // At least one run, 7 when no argument is given; a non-numeric argument gives `atoi` 0 and so
  // one run.
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
  const fs::path faces = bench::folder("NIVORA_FACES_DIR", NIVORA_BENCH_FACES_DIR);
  const fs::path clip = faces / "video" / "grid_s2_swwp2s.mpg";

  auto loop = std::make_shared<RunLoop>();
  auto clock = std::make_shared<SystemClock>();
  // On failure the error text is printed and the program exits with 1.
  auto services = loadFaceServices(loop, clock);
  if (!services) {
    std::fprintf(stderr, "%s\n", services.error().c_str());
    return 1;
  }

  // The profile: five feature prints from photos of the man in another recording, kept in a keychain in
  // memory (the benchmark measures recognition, not the keyring).
  auto store = std::make_shared<FaceProfileStore>(FaceProfileStore::defaultService, FaceProfileStore::defaultAccount,
                                                  services->featurePrintService, std::make_shared<testing::FakeKeychain>());
  {
    auto analyzer = services->makeAnalyzer(Duration::zero());
    std::vector<FeaturePrint> prints;
    for (int sample = 0; sample < 5; ++sample) {
      // Even samples use frame 10 and odd ones frame 65, so the profile holds three prints of the
      // first photo and two of the second.
      const auto photo = faces / "grid_s2" / (sample % 2 ? "open_pwij3p_f65.jpg" : "open_pwij3p_f10.jpg");
      auto image = vision::readImageFile(photo);
      if (!image) {
        std::fprintf(stderr, "%s\n", image.error().c_str());
        return 1;
      }
      std::optional<AnalyzedFace> face;
      analyzer->analyze(CameraFrame{*image, clock->now()}, [&](AnalyzedFace answer) { face = std::move(answer); });
      // The analyzer answers through the run loop, so the loop is turned until the answer has been
      // stored.
      loop->runUntil([&] { return face.has_value(); });
      std::optional<std::expected<FeaturePrint, std::error_code>> print;
      services->featurePrintService->makeFeaturePrintAsync(*face->crop, [&](auto result) { print = std::move(result); });
      loop->runUntil([&] { return print.has_value(); });
      prints.push_back(**print);
    }
    // The profile must be stored before any session starts, since each session reads it from
    // `store`.
    if (!store->save(prints)) return 1;
  }

  std::vector<double> unlockSeconds;
  std::vector<double> analysisMs;
  std::vector<double> comparisonMs;
  auto printing = std::make_shared<TimedPrinting>(services->featurePrintService, comparisonMs);
  // Every analyzer a session asks for is wrapped, so analysis times from all runs collect in
  // `analysisMs`.
  FaceAnalyzerFactory timedAnalyzer = [&](Duration interval) -> std::shared_ptr<FaceAnalysis> {
    return std::make_shared<TimedAnalysis>(services->makeAnalyzer(interval), analysisMs);
  };
  std::printf("time to unlocked, blink clip %s from the file camera\n", clip.filename().c_str());
  for (int run = 0; run < runs; ++run) {
    // Each run gets a new camera on the clip, so every run starts from the clip's first frame.
    auto camera = makeCameraService(clip.string(), loop);
    std::atomic<Steady::rep> firstFrame{0};
    camera->setPreviewHandler([&](const CameraFrame&) {
      Steady::rep none = 0;
      // Compare-and-swap from zero keeps only the first frame's time, stored as a count of
      // steady-clock ticks; 0 means no frame has been seen yet.
      firstFrame.compare_exchange_strong(none, Steady::now().time_since_epoch().count());
    });
    auto session = UnlockViewModel::create(camera, store, printing, timedAnalyzer, MatchPolicy(), clock);
    std::optional<Steady::time_point> unlockedAt;
    auto subscription = session->unlocked().subscribe([&](const bool& unlocked) {
      // Only the first true value is recorded; later updates leave the unlock time unchanged.
      if (unlocked && !unlockedAt) unlockedAt = Steady::now();
    });
    session->start();
    // The loop is turned until unlocked or for at most 20 s.
    loop->runUntil([&] { return unlockedAt.has_value(); }, Steady::now() + std::chrono::seconds(20));
    session->stop();
    // A run with no unlock or no frame is reported and left out of the figures.
    if (!unlockedAt || firstFrame == 0) {
      std::printf("  run %d: not unlocked within 20 s\n", run + 1);
      continue;
    }
    // Rebuilds the first frame's time point from the stored tick count.
    const Steady::time_point first{Steady::duration(firstFrame.load())};
    unlockSeconds.push_back(std::chrono::duration<double>(*unlockedAt - first).count());
    std::printf("  run %d: %.2f s\n", run + 1, unlockSeconds.back());
  }
  // The clip's first blink ends (eyes open again) at frame 30 of 25 per second: no verifier that
  // waits for a blink can finish earlier.
  const double earliestPossible = 30.0 / 25.0;
  // The median of the unlocked runs only; with none at all `percentile` gives 0.
  const double median = percentile(unlockSeconds, 0.5);
  std::printf("unlocked in %zu of %d runs; median %.2f s (min %.2f, max %.2f); target <= 1.50 s\n",
              unlockSeconds.size(), runs, median, percentile(unlockSeconds, 0), percentile(unlockSeconds, 1));
  std::printf("the clip's first blink is over at %.2f s: median / that = %.2f\n", earliestPossible,
              median / earliestPossible);
  std::printf("analysed frame in the session: median %.1f ms, p95 %.1f ms (%zu frames)\n", percentile(analysisMs, 0.5),
              percentile(analysisMs, 0.95), analysisMs.size());
  std::printf("comparison in the session:     median %.1f ms, p95 %.1f ms (%zu comparisons)\n",
              percentile(comparisonMs, 0.5), percentile(comparisonMs, 0.95), comparisonMs.size());
  // The exit status is 1 when no run unlocked.
  return unlockSeconds.empty() ? 1 : 0;
}
