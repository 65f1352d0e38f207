/*
 * Asynchronous face-analysis and feature-print doubles that hold each completion in a first-in,
 * first-out queue instead of answering. A test answers by popping the oldest request and invoking
 * its completion with a result it chooses. The order and timing of every answer is therefore under
 * the test's control.
 */
#pragma once

#include <deque>
#include <functional>
#include <vector>

#include "recognition/face_analysis.h"
#include "recognition/feature_printing.h"

namespace nivora::testing {

// An analyzer whose answers the test gives, frame by frame, in the order the frames arrived.
class FakeAnalysis final : public FaceAnalysis {
 public:
  void analyze(const CameraFrame&, std::function<void(AnalyzedFace)> completion) override {
    // The frame is discarded and only the completion is kept, so answers can never depend on frame
    // content.
    pending.push_back(std::move(completion));
  }
  // Answers the oldest frame not yet answered.
  void answer(AnalyzedFace analysis) {
    // Expects at least one pending completion. It is removed before it runs, so an analyze call
    // made inside it queues behind any that remain.
    auto completion = std::move(pending.front());
    pending.pop_front();
    completion(std::move(analysis));
  }

  std::deque<std::function<void(AnalyzedFace)>> pending;
};

// A feature-print service whose answers the test gives, request by request.
class FakeFeaturePrinting final : public FeaturePrinting {
 public:
  struct DistancesRequest {
    Image crop;
    std::vector<FeaturePrint> enrolled;
    DistancesCompletion completion;
  };

  void makeFeaturePrintAsync(Image crop, FeaturePrintCompletion completion) override {
    featurePrintRequests.push_back({std::move(crop), std::move(completion)});
  }
  void distancesAsync(Image crop, std::vector<FeaturePrint> enrolled, DistancesCompletion completion) override {
    distanceRequests.push_back({std::move(crop), std::move(enrolled), std::move(completion)});
  }

  void answerFeaturePrint(std::expected<FeaturePrint, std::error_code> result) {
    auto request = std::move(featurePrintRequests.front());
    featurePrintRequests.pop_front();
    // In this pair, second is the completion; the stored crop is not used when answering.
    request.second(std::move(result));
  }
  void answerDistances(std::expected<std::vector<float>, std::error_code> result) {
    auto request = std::move(distanceRequests.front());
    distanceRequests.pop_front();
    request.completion(std::move(result));
  }

  std::deque<std::pair<Image, FeaturePrintCompletion>> featurePrintRequests;
  std::deque<DistancesRequest> distanceRequests;
  // Counts only requests still waiting, since answered ones have left the queue; tests add the
  // answered count back to get the total.
  int featurePrintRequestCount() const { return static_cast<int>(featurePrintRequests.size()); }
};

}  // namespace nivora::testing
