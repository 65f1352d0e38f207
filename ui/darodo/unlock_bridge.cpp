/*
 * Mirrors an unlock session's published state, unlock flag and blink text into Qt properties,
 * converting each value and emitting its own signal on change. The session is stopped when the
 * bridge is destroyed.
 */
#include "ui/darodo/unlock_bridge.h"

namespace nivora::ui {

UnlockBridge::UnlockBridge(std::shared_ptr<UnlockViewModel> session, QObject* parent)
    : QObject(parent),
      session_(std::move(session)),
      state_(session_->state(), [this] { Q_EMIT stateChanged(); },
             [](const UnlockState& value) { return static_cast<int>(value); }),
      unlocked_(session_->unlocked(), [this] { Q_EMIT unlockedChanged(); }),
      blinkInstruction_(session_->blinkInstruction(), [this] { Q_EMIT blinkInstructionChanged(); },
                        [](const std::string& value) { return QString::fromStdString(value); }) {}

UnlockBridge::~UnlockBridge() { session_->stop(); }

}  // namespace nivora::ui
