#pragma once

#include <span>

#include "recognition/liveness_detector.h"

namespace nivora {

// The blink detector a verification session starts with, before it knows the user's eyes.
LivenessDetector makeDefaultLivenessDetector();

// The blink detector for the blink challenge, with thresholds taken from the user's own open-eye
// measurements (the eye openness of the matching frames that led to the challenge): open at 0.8 of
// their middle value, closed at 0.72 of it (at least 0.025, and at least 0.02 below open). Without
// measurements, a middle value of 0.18 is assumed. Only finite values above 0 count.
LivenessDetector makeCalibratedLivenessDetector(std::span<const double> openEyeMeasurements);

}  // namespace nivora
