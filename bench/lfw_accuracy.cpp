// Recognition accuracy on the shared subset of Labeled Faces in the Wild (read in place, never
// copied). Every photo of a person with six or more photos is a probe against five other photos of
// that person (genuine attempts) and against the first five photos of every other person (impostor
// attempts), decided by the match rule (mean of the three smallest distances at most the
// threshold). Also prints the plain accuracy of all photo pairs at distance 12.0.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>

#include "bench/bench_support.h"
#include "platform/vision/dlib_face_engine.h"
#include "platform/vision/face_model_files.h"
#include "platform/vision/image_file.h"
#include "recognition/face_analyzer.h"
#include "recognition/feature_print_service.h"
#include "recognition/match_policy.h"

using namespace nivora;

namespace {

struct Person {
  std::string name;
  std::vector<std::optional<FeaturePrint>> prints;  // one per photo, in name order; absent: no face found
};

// LFW photos are 250x250 with the face about 100 px wide; they are enlarged twice, to the face sizes
// of a desk camera's frame. The centred face is the labelled one.
std::optional<FeaturePrint> printOf(vision::DlibFaceEngine& engine, FeaturePrintService& service, const Image& photo) {
  const Image frame = *engine.render(photo, Rect{0, 0, photo.width() * 2.0, photo.height() * 2.0},
                                     photo.width() * 2, photo.height() * 2);
  auto faces = engine.detectFaces(frame);
  if (!faces || faces->empty()) return std::nullopt;
  auto offCentre = [](const FaceObservation& face) {
    return std::hypot(face.boundingBox.x + face.boundingBox.width / 2 - 0.5,
                      face.boundingBox.y + face.boundingBox.height / 2 - 0.5);
  };
  const auto& face = *std::min_element(faces->begin(), faces->end(),
                                       [&](const auto& a, const auto& b) { return offCentre(a) < offCentre(b); });
  auto crop = engine.crop(frame, FaceAnalyzer::paddedRect(face.boundingBox, frame.width(), frame.height()));
  if (!crop) return std::nullopt;
  auto print = service.makeFeaturePrint(*crop);
  if (!print) return std::nullopt;
  return *print;
}

}  // namespace

int main(int argc, char** argv) {
  const auto root = argc > 1 ? std::filesystem::path(argv[1]) : bench::folder("NIVORA_LFW_DIR", NIVORA_BENCH_LFW_DIR);
  auto engine = vision::DlibFaceEngine::load(vision::FaceModelFiles::in(vision::defaultModelDirectory()));
  if (!engine) {
    std::fprintf(stderr, "%s\n", engine.error().description.c_str());
    return 1;
  }
  if (!std::filesystem::is_directory(root)) {
    std::fprintf(stderr, "%s: no such folder (set NIVORA_LFW_DIR)\n", root.c_str());
    return 1;
  }
  auto queue = std::make_shared<bench::InlineQueue>();
  auto service = std::make_shared<FeaturePrintService>(*engine, queue, queue);

  const auto start = std::chrono::steady_clock::now();
  std::vector<Person> people;
  std::size_t photos = 0, missing = 0;
  std::vector<std::filesystem::path> folders;
  for (const auto& entry : std::filesystem::directory_iterator(root)) {
    if (entry.is_directory()) folders.push_back(entry.path());
  }
  std::sort(folders.begin(), folders.end());
  for (const auto& folder : folders) {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
      if (entry.path().extension() == ".jpg") files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    Person person{folder.filename().string(), {}};
    for (const auto& file : files) {
      auto photo = vision::readImageFile(file);
      auto print = photo ? printOf(**engine, *service, *photo) : std::nullopt;
      ++photos;
      if (!print) ++missing;
      person.prints.push_back(std::move(print));
    }
    people.push_back(std::move(person));
    std::fprintf(stderr, "\r%zu people, %zu photos", people.size(), photos);
  }
  std::fprintf(stderr, "\n");
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

  auto distances = [&](const FeaturePrint& probe, const std::vector<const FeaturePrint*>& enrolled) {
    std::vector<float> values;
    for (const auto* print : enrolled) values.push_back(*service->distance(probe, *print));
    return values;
  };
  // The first five photos of a person that have a feature print, skipping `except`.
  auto profile = [](const Person& person, std::optional<std::size_t> except) {
    std::vector<const FeaturePrint*> prints;
    for (std::size_t i = 0; i < person.prints.size() && prints.size() < 5; ++i) {
      if (i != except && person.prints[i]) prints.push_back(&*person.prints[i]);
    }
    return prints;
  };

  // Aggregates of every genuine and impostor attempt; a probe without a face is a rejection.
  std::vector<std::optional<float>> genuine;
  std::vector<float> impostor;
  std::size_t probes = 0;
  const MatchPolicy policy;
  for (std::size_t p = 0; p < people.size(); ++p) {
    const auto& person = people[p];
    if (person.prints.size() < 6) continue;
    for (std::size_t i = 0; i < person.prints.size(); ++i) {
      ++probes;
      if (!person.prints[i]) {
        genuine.push_back(std::nullopt);
        continue;
      }
      genuine.push_back(policy.aggregate(distances(*person.prints[i], profile(person, i))));
      for (std::size_t q = 0; q < people.size(); ++q) {
        if (q == p) continue;
        if (auto value = policy.aggregate(distances(*person.prints[i], profile(people[q], std::nullopt)))) {
          impostor.push_back(*value);
        }
      }
    }
  }

  // Plain pair accuracy at 12.0 over every pair of photos with feature prints.
  std::vector<std::pair<std::size_t, const FeaturePrint*>> all;
  for (std::size_t p = 0; p < people.size(); ++p) {
    for (const auto& print : people[p].prints) {
      if (print) all.emplace_back(p, &*print);
    }
  }
  std::size_t pairs = 0, correct = 0, samePairs = 0, sameCorrect = 0;
  for (std::size_t a = 0; a < all.size(); ++a) {
    for (std::size_t b = a + 1; b < all.size(); ++b) {
      const bool same = all[a].first == all[b].first;
      const bool accepted = *service->distance(*all[a].second, *all[b].second) <= 12.0f;
      ++pairs;
      correct += accepted == same;
      samePairs += same;
      sameCorrect += same && accepted;
    }
  }

  std::printf("LFW subset: %zu people, %zu photos, %zu without a usable face; feature prints in %.0f s (%.0f ms each)\n",
              people.size(), photos, missing, seconds, 1000 * seconds / photos);
  std::printf("probes (people with 6 or more photos): %zu; genuine attempts %zu, impostor attempts %zu\n", probes,
              genuine.size(), impostor.size());
  std::printf("%10s %10s %12s\n", "threshold", "FRR", "FAR");
  for (float threshold : {9.0f, 10.0f, 10.5f, 11.0f, 11.5f, 12.0f, 12.5f, 13.0f}) {
    const auto rejected = std::count_if(genuine.begin(), genuine.end(),
                                        [&](const auto& value) { return !value || *value > threshold; });
    const auto accepted = std::count_if(impostor.begin(), impostor.end(), [&](float value) { return value <= threshold; });
    std::printf("%10.1f %9.2f%% %11.4f%%%s\n", threshold, 100.0 * rejected / genuine.size(),
                100.0 * accepted / impostor.size(), threshold == 12.0f ? "   <- the match rule" : "");
  }
  std::printf("pair accuracy at distance 12.0: %.2f%% of %zu pairs (same person: %.2f%% of %zu accepted)\n",
              100.0 * correct / pairs, pairs, 100.0 * sameCorrect / samePairs, samePairs);
  return 0;
}
