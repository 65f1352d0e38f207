#pragma once

#include <string_view>

namespace nivora {

// What a verification session shows.
enum class UnlockState { lookingForFace, faceFound, blinkOnce, checking, unlocked, notRecognized };

std::string_view toString(UnlockState state);

}  // namespace nivora
