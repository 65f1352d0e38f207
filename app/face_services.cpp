/*
 * Builds the face-engine stack used by the desktop program and the session commands.
 * loadFaceServices loads the model into one shared engine and gives it a feature-print service on
 * its own thread queue, plus a factory that makes a fresh analyzer on every call. The factory
 * records each analyzer weakly. workers() then lists everything that may still hold the engine's
 * threads, and allReleased checks that list before the process ends.
 */
#include "app/face_services.h"

#include <algorithm>

#include "platform/linux/linux_keychain.h"
#include "platform/linux/opencv_capture_device.h"
#include "platform/vision/dlib_face_engine.h"
#include "platform/vision/face_model_files.h"
#include "recognition/face_analyzer.h"
#include "support/serial_queue.h"

namespace nivora {

std::expected<FaceServices, std::string> loadFaceServices(std::shared_ptr<MainQueue> mainQueue,
                                                          std::shared_ptr<const Clock> clock) {
  auto engine = vision::DlibFaceEngine::load(vision::FaceModelFiles::in(vision::defaultModelDirectory()));
  if (!engine) return std::unexpected(engine.error().description);
  std::shared_ptr<FaceEngine> shared = std::move(*engine);
  FaceServices services;
  services.engine = shared;
  services.featurePrintService = std::make_shared<FeaturePrintService>(
      shared, std::make_shared<ThreadSerialQueue>(FeaturePrintService::queueLabel), mainQueue);
  // The lambda captures the shared analyzers list, so analyzers made later still appear in
  // workers(); expired entries are pruned on each call, so the list does not grow with every
  // finished session.
  services.makeAnalyzer = [shared, mainQueue, clock, made = services.analyzers](Duration interval) {
    std::shared_ptr<FaceAnalysis> analyzer = std::make_shared<FaceAnalyzer>(
        interval, shared, clock, std::make_shared<ThreadSerialQueue>(FaceAnalyzer::queueLabel), mainQueue);
    std::erase_if(*made, [](const auto& earlier) { return earlier.expired(); });
    made->push_back(analyzer);
    return analyzer;
  };
  return services;
}

std::vector<std::weak_ptr<void>> FaceServices::workers() const {
  // The engine is listed last; it expires only once every analyzer, service and other holder has
  // let go of it.
  std::vector<std::weak_ptr<void>> result(analyzers->begin(), analyzers->end());
  result.push_back(featurePrintService);
  result.push_back(engine);
  return result;
}

bool allReleased(const std::vector<std::weak_ptr<void>>& workers) {
  return std::all_of(workers.begin(), workers.end(), [](const auto& worker) { return worker.expired(); });
}

std::shared_ptr<FaceProfileStore> makeFaceProfileStore(std::shared_ptr<FaceEngine> engine,
                                                       std::shared_ptr<MainQueue> mainQueue) {
  // The store gets a feature-print service and thread of its own, separate from
  // FaceServices::featurePrintService.
  auto archiver = std::make_shared<FeaturePrintService>(
      std::move(engine), std::make_shared<ThreadSerialQueue>(FeaturePrintService::queueLabel), std::move(mainQueue));
  return std::make_shared<FaceProfileStore>(FaceProfileStore::defaultService, FaceProfileStore::defaultAccount,
                                            std::move(archiver), std::make_shared<LinuxKeychain>());
}

std::shared_ptr<CameraService> makeCameraService(const std::string& source, std::shared_ptr<MainQueue> mainQueue) {
  return CameraService::create(std::make_shared<OpenCvCaptureDevice>(source), std::move(mainQueue),
                               std::make_shared<ThreadSerialQueue>(CameraService::sessionQueueLabel),
                               std::make_shared<ThreadSerialQueue>(CameraService::outputQueueLabel));
}

}  // namespace nivora
