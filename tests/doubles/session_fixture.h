#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "recognition/feature_print_service.h"
#include "storage/face_profile_store.h"
#include "tests/doubles/fake_clock.h"
#include "tests/doubles/fake_face_engine.h"
#include "tests/doubles/fake_gate_windows.h"
#include "tests/doubles/fake_keychain.h"
#include "tests/doubles/fake_recognition.h"
#include "tests/doubles/manual_main_queue.h"
#include "tests/doubles/manual_serial_queue.h"

namespace nivora::testing {

// What a face session works with: a camera whose frames the test sends, an analyzer and a
// feature-print service whose answers the test gives, and a profile store over an in-memory
// keychain.
class SessionFixture : public ::testing::Test {
 protected:
  static Image crop() { return Image(2, 2, std::vector<std::uint8_t>(12, 128)); }
  static AnalyzedFace usable(std::optional<double> eyeOpenness = 0.3) {
    return AnalyzedFace{FaceGuidance::valid, crop(), eyeOpenness, Rect{0, 0, 2, 2}};
  }
  static AnalyzedFace unusable(FaceGuidance guidance = FaceGuidance::noFace) { return AnalyzedFace{guidance, {}, {}, {}}; }
  static std::vector<FeaturePrint> profile(std::size_t count = 5) {
    return std::vector<FeaturePrint>(count, FeaturePrint({0.1f, 0.2f, 0.3f}));
  }

  // A frame arrives from the camera and the analyzer answers it at once.
  void frame(AnalyzedFace analysis) {
    ASSERT_TRUE(camera->slot.deliver(CameraFrame{crop(), clock->now()})) << "no session is using the camera";
    analyzer->answer(std::move(analysis));
  }
  void storeProfile(const std::vector<FeaturePrint>& prints) { ASSERT_TRUE(store->save(prints)); }

  FaceAnalyzerFactory analyzerFactory() {
    return [this](Duration interval) {
      analyzerIntervals.push_back(interval);
      return analyzer;
    };
  }

  std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
  std::shared_ptr<FakeCamera> camera = std::make_shared<FakeCamera>();
  std::shared_ptr<FakeAnalysis> analyzer = std::make_shared<FakeAnalysis>();
  std::shared_ptr<FakeFeaturePrinting> printing = std::make_shared<FakeFeaturePrinting>();
  std::shared_ptr<FakeKeychain> keychain = std::make_shared<FakeKeychain>();
  std::shared_ptr<FaceProfileStore> store = std::make_shared<FaceProfileStore>(
      "rod.edividavudaz.avidivu", "primary-face-profile",
      std::make_shared<FeaturePrintService>(std::make_shared<FakeFaceEngine>(), std::make_shared<ManualSerialQueue>(),
                                            std::make_shared<ManualMainQueue>(clock)),
      keychain);
  std::vector<Duration> analyzerIntervals;
};

}  // namespace nivora::testing
