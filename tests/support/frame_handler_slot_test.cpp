#include "camera/frame_handler_slot.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace nivora {
namespace {

TEST(FrameHandlerSlot, DeliversToTheLastInstalledHandlerOnly) {
  FrameHandlerSlot slot;
  int first = 0;
  int second = 0;
  EXPECT_FALSE(slot.deliver(CameraFrame{}));

  slot.install([&](const CameraFrame&) { ++first; });
  slot.install([&](const CameraFrame&) { ++second; });
  EXPECT_TRUE(slot.isInstalled());
  EXPECT_TRUE(slot.deliver(CameraFrame{}));
  EXPECT_EQ(first, 0);
  EXPECT_EQ(second, 1);

  slot.remove();
  EXPECT_FALSE(slot.isInstalled());
  EXPECT_FALSE(slot.deliver(CameraFrame{}));
  EXPECT_EQ(second, 1);

  slot.install(nullptr);  // an empty handler is no handler
  EXPECT_FALSE(slot.isInstalled());
}

// A handler may be replaced while another thread delivers; each frame reaches exactly one of
// the handlers and nothing is torn (run under ThreadSanitizer to check the exchange itself).
TEST(FrameHandlerSlot, ReplacementWhileDeliveringFromAnotherThread) {
  FrameHandlerSlot slot;
  std::atomic<int> delivered{0};
  std::atomic<int> handled{0};
  slot.install([&](const CameraFrame&) { ++handled; });
  std::thread output([&] {
    for (int index = 0; index < 20000; ++index) {
      if (slot.deliver(CameraFrame{})) ++delivered;
    }
  });
  for (int index = 0; index < 2000; ++index) {
    slot.install([&](const CameraFrame&) { ++handled; });
    if (index % 3 == 0) slot.remove();
  }
  output.join();
  EXPECT_EQ(delivered.load(), handled.load());
}

}  // namespace
}  // namespace nivora
