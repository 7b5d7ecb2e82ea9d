/*
 * Drives a real swap chain on a test window through resizes, vsync changes and injected Vulkan
 * failures. PresentFrame is one whole frame: acquire, clear, submit, present and wait.
 * RebuildAndPresent first waits until the chain asks for a rebuild, then resizes it and presents
 * several frames. Failures are injected by swapping a Vulkan entry point for the lifetime of a
 * Swapped object, so its scope decides which calls fail.
 */
#include <future>

#include "tests/render_interface/rhi_fixture.h"
#include "tests/support/test_window.h"
#include "tests/support/wait_until.h"

namespace rhi {
namespace {

class RhiSwapChain : public testing::Test {
 protected:
  // Clears an image here; submits and presents it on another thread.
  bool PresentFrame() {
    uint32_t index = 0;
    // A chain that is empty or awaits a rebuild stops here, before anything is recorded.
    if (!chain_->acquireTexture(acquired_.get(), &index)) return false;
    RenderTexture* image = chain_->getTexture(index);
    const auto framebuffer = device_.createFramebuffer({&image, nullptr, 1});
    list_->begin();
    list_->barrier(RenderBarrierStages::GRAPHICS, image, RenderTextureLayout::COLOR_WRITE);
    list_->setFramebuffer(framebuffer.get());
    list_->clearColor(0, ColorOf(kGreen));
    list_->barrier(RenderBarrierStages::NONE, image, RenderTextureLayout::PRESENT);
    list_->end();
    const bool presented =
        std::async(std::launch::async, [&] {
          const RenderCommandList* list = list_.get();
          RenderCommandSemaphore* acquired = acquired_.get();
          // The fence tells when the submission is done, not when presentation has finished
          // waiting on this semaphore. A new one is therefore made for each frame and kept in
          // drawn_ instead of being reused.
          RenderCommandSemaphore* drawn =
              drawn_.emplace_back(device_.createCommandSemaphore()).get();
          gpu_.queue().executeCommandLists(&list, 1, &acquired, 1, &drawn, 1, fence_.get());
          return chain_->present(index, &drawn, 1);
        }).get();
    // The framebuffer dies on return and the next frame records into the same list, so the GPU
    // must be done with both first.
    gpu_.queue().waitForCommandFence(fence_.get());
    return presented;
  }

  // An empty list whose submission fails.
  void FailToSubmit(RenderCommandSemaphore* wait, RenderCommandSemaphore* signal) {
    list_->begin();
    list_->end();
    StderrOf([&] {
      // Lives until the end of the lambda, so the real vkQueueSubmit is back when this helper
      // returns. The enclosing capture keeps whatever the failure prints out of the test output.
      const Swapped failing(vkQueueSubmit, [](auto...) { return VK_ERROR_OUT_OF_HOST_MEMORY; });
      const RenderCommandList* list = list_.get();
      gpu_.queue().executeCommandLists(&list, 1, &wait, wait ? 1 : 0, &signal, signal ? 1 : 0,
                                       nullptr);
    });
  }

  // The chain must already have a reason to be rebuilt, or the wait runs out. A failed ASSERT
  // leaves this helper but not the calling test.
  void RebuildAndPresent(uint32_t width, uint32_t height) {
    ASSERT_TRUE(sarn::test::WaitUntil([&] { return chain_->needsResize(); }));
    ASSERT_TRUE(chain_->resize());
    EXPECT_EQ(std::pair(chain_->getWidth(), chain_->getHeight()), std::pair(width, height));
    for (int frame = 0; frame < 8; ++frame) ASSERT_TRUE(PresentFrame());
    EXPECT_FALSE(chain_->needsResize());
  }

  sarn::test::TestWindow window_{320, 200};
  sarn::test::Gpu gpu_;
  RenderDevice& device_ = gpu_.device();
  std::unique_ptr<RenderCommandList> list_ = gpu_.queue().createCommandList();
  std::unique_ptr<RenderCommandFence> fence_ = device_.createCommandFence();
  std::unique_ptr<RenderCommandSemaphore> acquired_ = device_.createCommandSemaphore();
  std::vector<std::unique_ptr<RenderCommandSemaphore>> drawn_;
  // Declared last so that it is destroyed first, ahead of the semaphores, the queue's owner and
  // the window it presents to.
  std::unique_ptr<RenderSwapChain> chain_ = gpu_.queue().createSwapChain(
      {.renderWindow = window_.Surface(), .fallbackFormat = RenderFormat::B8G8R8A8_UNORM});
};

TEST_F(RhiSwapChain, SurvivesAResizeAndAChangeOfVsync) {
  EXPECT_TRUE(chain_->isEmpty());
  RebuildAndPresent(320, 200);
  window_.Resize(400, 300);
  RebuildAndPresent(400, 300);
  const uint32_t images = chain_->getTextureCount();
  for (const bool vsync : {false, true}) {
    chain_->setVsyncEnabled(vsync);
    // The setter is a request: the getter keeps its old answer until the rebuild. The first round
    // asks for false and so also shows that vsync starts enabled.
    EXPECT_NE(chain_->isVsyncEnabled(), vsync);
    RebuildAndPresent(400, 300);
    EXPECT_EQ(chain_->isVsyncEnabled(), vsync);
  }
  EXPECT_EQ(chain_->getTextureCount(), images);
}

TEST_F(RhiSwapChain, AsksToBeRebuiltAfterAnyFailure) {
  constexpr auto kOutOfDate = [](auto...) { return VK_ERROR_OUT_OF_DATE_KHR; };
  // Every round begins with a rebuild, which also serves as proof that the chain recovers from the
  // failure of the round before.
  const auto fail_once = [&](auto& entry_point) {
    RebuildAndPresent(320, 200);
    {
      const Swapped failing(entry_point, kOutOfDate);
      EXPECT_FALSE(PresentFrame());
    }
    EXPECT_TRUE(chain_->needsResize());
    // The real entry point is back by now, so this failure comes from the state of the chain
    // itself.
    EXPECT_FALSE(PresentFrame()) << "no image is handed out before the rebuild";
  };
  fail_once(vkAcquireNextImageKHR);
  fail_once(vkQueuePresentKHR);
  fail_once(vkQueueSubmit);
}

TEST_F(RhiSwapChain, SemaphoreThatAFailedSubmitWouldHaveSignalledServesTheNextAcquire) {
  RebuildAndPresent(320, 200);
  // An acquire needs a semaphore with no signal pending. The failed submission must leave
  // acquired_ unsignalled for the next frame to use it.
  FailToSubmit(nullptr, acquired_.get());
  EXPECT_TRUE(PresentFrame());
  EXPECT_FALSE(chain_->needsResize());
}

TEST_F(RhiSwapChain, SemaphoreThatAFailedSubmitWaitedForServesTheNextAcquire) {
  RebuildAndPresent(320, 200);
  uint32_t index = 0;
  ASSERT_TRUE(chain_->acquireTexture(acquired_.get(), &index));
  FailToSubmit(acquired_.get(), nullptr);
  // The image was never drawn, so it is never presented: the chain is rebuilt, as after any
  // failure, and the semaphore still holds the signal of that acquire.
  ASSERT_TRUE(chain_->resize());
  EXPECT_TRUE(PresentFrame());
}

TEST_F(RhiSwapChain, FirstBarrierOfAnImageFollowsItsAcquire) {
  // Static, so that the lambda below can use it without a capture. It must take the real function
  // before Swapped puts the check in its place.
  static PFN_vkCmdPipelineBarrier record;
  record = vkCmdPipelineBarrier;
  const Swapped check(vkCmdPipelineBarrier, [](VkCommandBuffer list, VkFlags source, auto... rest) {
    // The layout change is ordered after the acquire only if its source stages include the one at
    // which the submission waits for the acquire semaphore.
    EXPECT_TRUE(source & VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT);
    record(list, source, rest...);
  });
  RebuildAndPresent(320, 200);
}

TEST_F(RhiSwapChain, WithoutItsFormatStaysEmpty) {
  // Without this the old chain would still hold the window's surface while the new one is created,
  // because the assignment frees it afterwards.
  chain_.reset();
  EXPECT_EQ(StderrOf([&] {
              chain_ = gpu_.queue().createSwapChain({window_.Surface(), RenderFormat::R8_UNORM});
            }),
            "No compatible surface formats were found.\n");
  EXPECT_FALSE(chain_->resize());
  EXPECT_TRUE(chain_->isEmpty());
  EXPECT_FALSE(PresentFrame());
}

}  // namespace
}  // namespace rhi
