/*
 * Keeps the handler behind a shared pointer guarded by the mutex. deliver copies that pointer
 * under the lock and calls it afterwards, so the handler stays alive for the call even if it is
 * replaced meanwhile.
 */
#include "camera/frame_handler_slot.h"

#include <utility>

namespace nivora {

void FrameHandlerSlot::install(FrameHandler handler) {
  // An empty function is stored as null, so isInstalled reports false for it.
  auto next = handler ? std::make_shared<const FrameHandler>(std::move(handler)) : nullptr;
  std::lock_guard lock(mutex_);
  handler_ = std::move(next);
}

void FrameHandlerSlot::remove() {
  std::shared_ptr<const FrameHandler> old;
  std::lock_guard lock(mutex_);
  // old is declared before the lock, so it is destroyed after the mutex is released and the
  // handler's destructor never runs under the lock.
  old = std::exchange(handler_, nullptr);
}

bool FrameHandlerSlot::isInstalled() const {
  std::lock_guard lock(mutex_);
  return handler_ != nullptr;
}

bool FrameHandlerSlot::deliver(const CameraFrame& frame) const {
  std::shared_ptr<const FrameHandler> handler;
  {
    std::lock_guard lock(mutex_);
    handler = handler_;
  }
  if (!handler) return false;
  (*handler)(frame);
  return true;
}

}  // namespace nivora
