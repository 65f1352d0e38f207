#pragma once

#include <functional>
#include <memory>
#include <mutex>

#include "platform/camera_frame.h"

namespace nivora {

using FrameHandler = std::function<void(const CameraFrame&)>;

// The camera's single consumer slot. Written on the main thread, read for every frame on the
// camera's output queue: the handler is exchanged under a lock and called outside it, so a frame
// already handed to the old handler may still be processed after a replacement.
class FrameHandlerSlot {
 public:
  void install(FrameHandler handler);
  void remove();
  bool isInstalled() const;
  // Calls the installed handler, if any. Returns whether one was called.
  bool deliver(const CameraFrame& frame) const;

 private:
  mutable std::mutex mutex_;
  std::shared_ptr<const FrameHandler> handler_;
};

}  // namespace nivora
