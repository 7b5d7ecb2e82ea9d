/*
 * Drives a Screen through lost surfaces, failing swap chains and a minimised window, and judges it
 * by whether a frame got an image and by what was logged. A fake window supplies the surface,
 * Vulkan entry points are swapped for failing ones within a scope, and a manual clock decides when
 * a retry is due. The fixture runs a frame in the renderer's order: prepare, wait for the previous
 * frame, acquire, compose, submit, wait for the present. The remaining tests need no Screen: one
 * counts the pixels the compositor draws, the other checks the letterbox arithmetic.
 */
#include "native/renderer/screen.h"

#include <gmock/gmock.h>
#include <volk.h>

#include "native/renderer/compositor.h"
#include "native/renderer/frame_submission.h"
#include "tests/native/backend/support/backend_harness.h"
#include "tests/native/renderer/fake_window.h"
#include "tests/support/gpu.h"
#include "tests/support/log_lines.h"
#include "tests/support/manual_clock.h"
#include "tests/support/swapped.h"
#include "tests/support/test_window.h"

namespace sarn::native {
namespace {

using namespace std::chrono_literals;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;

// The generic parameters let one lambda replace entry points of different signatures. It fails
// without reaching the driver.
constexpr auto kSurfaceLost = [](auto...) { return VK_ERROR_SURFACE_LOST_KHR; };

class ScreenTest : public testing::Test {
 protected:
  // The log is opened last, so lines from start-up never show up in TakeLog. The callback uses
  // frame_, which is declared after screen_ but already exists when this body runs.
  ScreenTest() {
    window_.surface = first_.Surface();
    screen_.emplace(gpu_.device(), gpu_.queue(), window_, clock_, [this] { frame_.Wait(); });
    screen_->Start(true);
    log_.emplace();
  }
  // Frame() may leave work in flight, which has to end before the members it uses are destroyed.
  ~ScreenTest() override { frame_.Wait(); }

  // Leaves the frame in flight. False when it got no image.
  bool Frame() {
    if (!screen_->Prepare(true)) return false;
    frame_.Wait();
    rhi::RenderCommandList& list = frame_.BeginPresentList();
    const std::optional<Screen::Image> image = screen_->Acquire(0);
    // Without an image nothing is composed, but the list that was begun is still submitted, with
    // the empty image passed along.
    if (image) Compositor(nullptr, clock_).Compose(list, *image, screen_->format(), std::nullopt);
    frame_.SubmitPresentList(*screen_, image);
    frame_.WaitForPresent();
    return image.has_value();
  }

  // Starts a new log each time, so a test sees only the lines since its last call.
  std::vector<std::string> TakeLog() {
    std::vector<std::string> lines = log_->Containing("[native]");
    log_.emplace();
    return lines;
  }

  // Members are destroyed from the bottom up, so the windows and the device outlive the screen and
  // its swap chain.
  test::TestWindow first_{320, 200};
  test::TestWindow second_{200, 100};
  test::Gpu gpu_;
  test::ManualClock clock_;
  test::FakeWindow window_;
  std::optional<Screen> screen_;
  Submitter submitter_{clock_};
  FrameSubmission frame_{gpu_.device(), gpu_.queue(), submitter_};
  std::optional<test::LogLines> log_;
};

TEST_F(ScreenTest, FollowsASurfaceThatGoesAndComesBack) {
  EXPECT_TRUE(Frame());
  window_.surface = {};
  EXPECT_FALSE(Frame());
  // The second frame without a surface must add no line to the log.
  EXPECT_FALSE(Frame());
  EXPECT_THAT(TakeLog(), ElementsAre(HasSubstr("window surface changed")));

  window_.surface = second_.Surface();
  EXPECT_TRUE(Frame());
  EXPECT_THAT(TakeLog(), ElementsAre(HasSubstr("window surface back"),
                                     HasSubstr("swap chain rebuilt: 200x100 (attempt 1,")));
  window_.surface = first_.Surface();
  EXPECT_TRUE(Frame()) << "another surface is taken at once";
  EXPECT_EQ(screen_->width(), 320);
}

TEST_F(ScreenTest, RetriesTheSameSurfaceOnceASecond) {
  {
    const test::Swapped acquire(vkAcquireNextImageKHR, kSurfaceLost);
    const test::Swapped create(vkCreateSwapchainKHR, kSurfaceLost);
    // The clock runs from 0 to 1100 ms here. The first frame loses the surface, the one at 100 ms
    // makes attempt 1 and the one at 1100 ms attempt 2.
    for (int frame = 0; frame < 12; ++frame) {
      EXPECT_FALSE(Frame());
      clock_.Advance(100ms);
    }
  }
  // Vulkan works again, but at 1200 ms the second since attempt 2 is not over. At 2100 ms it is,
  // 2000 ms after attempt 1.
  EXPECT_FALSE(Frame());
  clock_.Advance(900ms);
  EXPECT_TRUE(Frame());
  EXPECT_THAT(
      TakeLog(),
      ElementsAre(HasSubstr("attempt 1 failed"), HasSubstr("attempt 2 failed"),
                  HasSubstr("(attempt 3, retire 0 ms, 2000 ms since the surface came back)")));
}

TEST_F(ScreenTest, RecoversAtOnceFromAFailedAcquireSubmitOrPresentOnWindows) {
  window_.like_android = false;
  const auto fail_once = [&](auto& entry_point) {
    {
      const test::Swapped failing(entry_point, kSurfaceLost);
      // The result is not checked, since a frame whose submit or present fails may still have got
      // its image.
      Frame();
    }
    // More frames than images: one that was never presented would be missed by then.
    for (int frame = 0; frame < 8; ++frame) EXPECT_TRUE(Frame());
  };
  // The clock never moves in this test, so recovery cannot be leaning on the retry delay.
  for (int round = 0; round < 4; ++round) {
    fail_once(vkAcquireNextImageKHR);
    fail_once(vkQueueSubmit);
    fail_once(vkQueuePresentKHR);
  }
  EXPECT_THAT(TakeLog(), IsEmpty());
}

// A lost surface takes no new chain until it is made anew, on Windows from the same window.
TEST_F(ScreenTest, RebuildsALostSurfaceOnWindowsTooOnceASecond) {
  window_.like_android = false;
  {
    const test::Swapped acquire(vkAcquireNextImageKHR, kSurfaceLost);
    const test::Swapped create(vkCreateSwapchainKHR, kSurfaceLost);
    for (int frame = 0; frame < 3; ++frame) {
      EXPECT_FALSE(Frame());
      clock_.Advance(100ms);
    }
  }
  EXPECT_FALSE(Frame());
  // This makes it 1300 ms. The logged 1100 ms count from the third frame, at 200 ms.
  clock_.Advance(1s);
  EXPECT_TRUE(Frame());
  EXPECT_THAT(TakeLog(),
              ElementsAre(HasSubstr("attempt 1 failed"),
                          HasSubstr("rebuilt: 320x200 (attempt 2, retire 0 ms, 1100 ms since")));
}

TEST_F(ScreenTest, WaitsQuietlyWhileMinimisedOnWindows) {
  window_.like_android = false;
  EXPECT_TRUE(Frame());
  {
    // The query succeeds and reports an extent of 0 by 0, as Windows does for a minimised window,
    // so the screen has to notice the size and not an error.
    const test::Swapped no_area(vkGetPhysicalDeviceSurfaceCapabilitiesKHR,
                                [](auto, auto, auto* out) {
                                  *out = {};
                                  return VK_SUCCESS;
                                });
    EXPECT_FALSE(Frame());
    EXPECT_FALSE(Frame());
  }
  EXPECT_TRUE(Frame());
  EXPECT_THAT(TakeLog(), IsEmpty());
}

TEST(Compositor, TheCounterGrowsWithEachWholeSevenHundredAndTwentyRows) {
  const test::ScopedCvar counter("sarn_native_fps", "true");
  test::BackendHarness harness;
  test::ManualClock clock;
  constexpr uint32_t kWidth = 320;
  // The counter's box is 76 by 32 at a scale of 1.
  for (const auto& [height, scale] :
       {std::pair(1439u, 1u), std::pair(1440u, 2u), std::pair(2160u, 3u)}) {
    const std::unique_ptr<rhi::RenderTexture> window = harness.gpu().device().createTexture(
        {.width = kWidth, .height = height, .flags = rhi::RenderTextureFlags::RENDER_TARGET});
    const rhi::RenderTexture* attachment = window.get();
    const std::unique_ptr<rhi::RenderFramebuffer> framebuffer =
        harness.gpu().device().createFramebuffer({&attachment, nullptr, 1});
    test::PacketBuilder frame;
    harness.Submit(frame.packet(), [&](rhi::RenderCommandList& list, uint32_t) {
      Compositor(&harness.backend(), clock)
          .Compose(list, {0, window.get(), framebuffer.get(), nullptr, nullptr},
                   rhi::RenderFormat::R8G8B8A8_UNORM, std::nullopt);
    });
    harness.Finish();
    const test::Picture picture = harness.Read(*window);
    // The bottom right corner lies outside the box, which at a scale of 3 is 228 by 96. Every
    // pixel that differs from it is therefore the counter's.
    const uint32_t background = picture.At(kWidth - 1, height - 1);
    EXPECT_EQ(kWidth * height - picture.Count(background), 76 * 32 * scale * scale) << height;
  }
}

TEST(Letterbox, CentresSixteenByNine) {
  // The full height gives a width of 1080 * 16 / 9 = 1920 and leaves (2400 - 1920) / 2 = 240 on
  // either side. In the upright window the width decides: 1080 * 9 / 16 = 607.5, with (2400 -
  // 607.5) / 2 = 896.25 above. Fractions are kept.
  EXPECT_EQ(Letterbox(2400, 1080), (rhi::RenderViewport{240, 0, 1920, 1080}));
  EXPECT_EQ(Letterbox(1080, 2400), (rhi::RenderViewport{0, 896.25f, 1080, 607.5f}));
}

}  // namespace
}  // namespace sarn::native
