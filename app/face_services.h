#pragma once

#include <expected>
#include <memory>
#include <string>
#include <vector>

#include "camera/camera_service.h"
#include "platform/face_engine.h"
#include "recognition/face_analysis.h"
#include "recognition/feature_print_service.h"
#include "storage/face_profile_store.h"
#include "support/clock.h"
#include "support/main_queue.h"

namespace nivora {

// The real face engine and what is made of it: the shared feature-print service (on its own
// queue) and a factory that gives every session an analyzer of its own (on its own queue).
struct FaceServices {
  std::shared_ptr<FaceEngine> engine;
  std::shared_ptr<FeaturePrintService> featurePrintService;
  FaceAnalyzerFactory makeAnalyzer;
  // Every analyzer made so far, weakly.
  std::shared_ptr<std::vector<std::weak_ptr<FaceAnalysis>>> analyzers =
      std::make_shared<std::vector<std::weak_ptr<FaceAnalysis>>>();

  // What runs the face engine on threads of its own. A program that ends waits (running its main
  // queue) until all of these are gone, so that no thread is still at work in the engine while the
  // process exits.
  std::vector<std::weak_ptr<void>> workers() const;
};

// True once every worker is gone.
bool allReleased(const std::vector<std::weak_ptr<void>>& workers);

// Loads and checks the model files; the error is a description for the user.
std::expected<FaceServices, std::string> loadFaceServices(std::shared_ptr<MainQueue> mainQueue,
                                                          std::shared_ptr<const Clock> clock);

// The face profile store over the user's keyring (the session's Secret Service, or the private
// file store without one), with a feature-print service of its own for archiving.
std::shared_ptr<FaceProfileStore> makeFaceProfileStore(std::shared_ptr<FaceEngine> engine,
                                                       std::shared_ptr<MainQueue> mainQueue);

// The camera: `source` as NIVORA_CAMERA takes it ("" for the first capture device).
std::shared_ptr<CameraService> makeCameraService(const std::string& source, std::shared_ptr<MainQueue> mainQueue);

}  // namespace nivora
