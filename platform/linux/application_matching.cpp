/*
 * Picks the desktop entry for a window by asking the index in falling order of certainty and
 * returning the first match.
 */
#include "platform/linux/application_matching.h"

namespace nivora {

const DesktopEntry* matchDesktopEntry(const DesktopEntryIndex& index, const WindowClues& clues) {
  if (clues.gtkApplicationId && !clues.gtkApplicationId->empty()) {
    if (const auto* entry = index.find(*clues.gtkApplicationId)) return entry;
  }
  for (const auto* windowClass : {&clues.classInstance, &clues.className}) {
    if (*windowClass) {
      if (const auto* entry = index.findByStartupWMClass(**windowClass)) return entry;
    }
  }
  for (const auto* windowClass : {&clues.classInstance, &clues.className}) {
    // The case-insensitive pass skips empty names itself; the StartupWMClass pass relies on
    // findByStartupWMClass to reject them.
    if (*windowClass && !(*windowClass)->empty()) {
      if (const auto* entry = index.findIgnoringCase(**windowClass)) return entry;
    }
  }
  // The executable is the last resort, and its result, null or not, is final.
  if (clues.executable) return index.findByExecutable(*clues.executable);
  return nullptr;
}

}  // namespace nivora
