#pragma once

#include <cstdlib>
#include <filesystem>

namespace nivora::testing {

// The folder of real face photos and blink clips (see its README and ATTRIBUTION.md for their
// sources and licence): NIVORA_FACES_DIR, else the folder configured at build time.
inline std::filesystem::path facesDirectory() {
  if (const char* configured = std::getenv("NIVORA_FACES_DIR"); configured && *configured) return configured;
  return NIVORA_CONFIGURED_FACES_DIR;
}

}  // namespace nivora::testing
