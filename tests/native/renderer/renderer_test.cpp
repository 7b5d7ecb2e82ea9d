/*
 * Runs the renderer and its parts, the presenter, the submitter and the frame slots, on a real
 * device or with a window that fails to open. Packets go in through Submit or Present, and results
 * come back through FakeCapture, the log and the files. Where a test must count, fail or delay
 * driver calls, it swaps volk's global function pointers for the length of a scope. The
 * replacements are lambdas without captures, so what they share with the test is static and reset
 * at the start. Objects that a presenter or renderer uses are declared before it and thus outlive
 * it.
 */
#include "native/renderer/renderer.h"

#include <SDL3/SDL.h>
#include <gmock/gmock.h>

#include <unistd.h>
#include <volk.h>

#include <condition_variable>
#include <functional>
#include <future>
#include <mutex>

#include "base/paths.h"
#include "native/renderer/backend_link.h"
#include "native/renderer/frame_submission.h"
#include "native/renderer/presenter.h"
#include "native/renderer/submitter.h"
#include "support/files.h"
#include "tests/native/backend/support/guest_heap.h"
#include "tests/native/backend/support/packet_builder.h"
#include "tests/native/backend/support/spy_device.h"
#include "tests/native/renderer/fake_window.h"
#include "tests/support/gpu.h"
#include "tests/support/log_lines.h"
#include "tests/support/scoped_cvar.h"
#include "tests/support/swapped.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_window.h"
#include "tests/support/thread_state.h"
#include "tests/support/wait_until.h"

namespace sarn::native {
namespace {

struct FakeCapture final : CaptureFeedback {
  // Runs in the course of a frame, so a blocking `on_frame` keeps that frame under way.
  void ApplyFenceCopies(FramePacket&) override { on_frame(); }
  void DrawsRecorded(uint32_t count) override { draws_recorded = count; }
  // One past the frame's number: with frames counted from 0, it equals the number of frames
  // released.
  void FenceCopiesRecorded(uint64_t frame) override { released_through = frame + 1; }
  void PublishQueryResult(uint32_t, uint32_t serial, uint64_t) override {
    serials.push_back(serial);
  }

  std::function<void()> on_frame = [] {};
  std::atomic<uint64_t> released_through = 0;
  std::atomic<uint32_t> draws_recorded = 0;
  // Not atomic: the tests read it after they have seen `released_through` pass the frame, or after
  // Stop.
  std::vector<uint32_t> serials;
};

class RendererTest : public testing::Test {
 protected:
  // The renderer moves standard error into the logs folder.
  ~RendererTest() override {
    dup2(standard_error_, STDERR_FILENO);
    close(standard_error_);
  }

  // Taken before a test makes a renderer. The destructor's body puts it back before `folder_` is
  // destroyed, so standard error no longer points into the folder by then.
  const int standard_error_ = dup(STDERR_FILENO);
  test::TempWorkingFolder folder_;
  test::LogLines log_;
  FakeCapture capture_;
};

TEST_F(RendererTest, WithoutAWindowStopsAndHoldsNobodyUp) {
  auto window = std::make_unique<test::FakeWindow>();
  window->failure = "CreateWindowEx failed: 8";
  Renderer renderer(capture_, std::move(window), Clock::Steady());
  uint64_t accepted = 0;
  while (renderer.Submit({.frame = accepted})) ++accepted;
  // Packets accepted before the window failed are never drawn, but must be released all the same,
  // or a game that waits for their fences would hang. The last accepted frame is accepted - 1, so
  // the value reached is `accepted`.
  EXPECT_TRUE(test::WaitUntil([&] { return capture_.released_through == accepted; }));
  renderer.NoteGuestSwap(accepted);
  // Must return although there is no window and nothing has been shown.
  renderer.WaitForGuestSwap();
  EXPECT_THAT(log_.Containing("[native]"),
              testing::ElementsAre(testing::EndsWith("[native] CreateWindowEx failed: 8")));
  EXPECT_TRUE(FileExists(LogPath("stderr.txt")));
}

TEST_F(RendererTest, StopsWhileItWaitsForTheMainThread) {
  const test::TestWindow sdk_window(64, 64);
  // The window has to be opened on the main thread, which is this one, and it handles no events
  // before SDL_PumpEvents below. The renderer is therefore still waiting when Stop is called, and
  // Stop has to return without the main thread's help.
  Renderer renderer(capture_, platform::MakeWindow(), Clock::Steady());
  EXPECT_TRUE(renderer.Submit({.frame = 0}));
  EXPECT_TRUE(renderer.Submit({.frame = 1}));
  renderer.Stop();
  // Both packets are released although neither was drawn.
  EXPECT_EQ(capture_.released_through, 2);
  EXPECT_FALSE(renderer.Submit({.frame = 2}));
  SDL_PumpEvents();  // The abandoned call must do nothing.
  EXPECT_THAT(log_.Containing("[native]"), testing::IsEmpty());
}

TEST_F(RendererTest, RefusesAPacketOnlyAfterTheFrameUnderWay) {
  test::GuestHeap guest;
  test::ValidateVulkan();
  const test::TestWindow real_window(64, 64);
  auto window = std::make_unique<test::FakeWindow>();
  window->surface = real_window.Surface();
  std::promise<void> may_finish;
  // The future is shared because std::function needs a callable that can be copied. Once the
  // promise is kept, later frames pass without waiting.
  capture_.on_frame = [go = may_finish.get_future().share()] { go.wait(); };
  Renderer renderer(capture_, std::move(window), Clock::Steady());
  for (uint64_t frame = 0; frame < 3; ++frame) EXPECT_TRUE(renderer.Submit({.frame = frame}));

  const auto game = std::async(std::launch::async, [&] {
    uint64_t accepted = 3;
    while (renderer.Submit({.frame = accepted})) ++accepted;
    // Checked the moment Submit says no: the frame under way and the queued ones must be released
    // by then, since the game may go on to reuse what they refer to.
    EXPECT_EQ(capture_.released_through, accepted);
  });
  // These waits only give a fault the chance to show; the test passes however they end.
  game.wait_for(std::chrono::milliseconds(50));
  // On a thread of its own, as Stop waits for the frame that this thread lets go below.
  const auto stopped = std::async(std::launch::async, [&] { renderer.Stop(); });
  game.wait_for(std::chrono::milliseconds(50));
  // Must come before the end of the scope: the futures of std::async wait for their threads when
  // destroyed, and those threads wait for this frame.
  may_finish.set_value();
}

// A real window's surface for a presenter whose backend fails to start, so that only the
// presenter's own work reaches the driver.
struct BackendlessScreen {
  BackendlessScreen() { window.surface = real_window.Surface(); }

  // The order of the members matters: the device is up before `no_layout` makes the creation of
  // pipeline layouts fail.
  test::Gpu gpu;
  const test::TestWindow real_window{64, 64};
  test::FakeWindow window;
  const test::Swapped<PFN_vkCreatePipelineLayout> no_layout{
      vkCreatePipelineLayout, [](auto...) { return VK_ERROR_OUT_OF_HOST_MEMORY; }};
};

TEST_F(RendererTest, GoesOnPresentingWhenTheBackendFailsToStart) {
  BackendlessScreen screen;
  const test::ScopedCvar counter("sarn_native_fps", "true");
  BackendLink link(capture_);
  Requests requests;
  FrameStatistics statistics;
  static std::atomic<uint32_t> presents;
  static PFN_vkQueuePresentKHR present;
  presents = 0;
  // Kept before the swap below, so the replacement can pass the call on to the driver; read later,
  // the pointer would lead the replacement to itself.
  present = vkQueuePresentKHR;
  const test::Swapped counted(vkQueuePresentKHR, [](auto... arguments) {
    ++presents;
    return present(arguments...);
  });
  {
    Presenter presenter(screen.gpu.device(), screen.window, link, requests, statistics,
                        Clock::Steady());
    // Both need the backend. The check for "guest frame" below shows that without one they are not
    // carried out, while the frames are still presented.
    requests.dump.Raise();
    requests.screenshot.Raise();
    for (uint64_t frame = 0; frame < 3; ++frame) presenter.Present({.frame = frame});
    // The destruction would drop a present that is still on its way.
    EXPECT_TRUE(test::WaitUntil([] { return presents == 3; }));
  }
  EXPECT_EQ(presents, 3);
  EXPECT_THAT(log_.Containing("backend init failed; showing clear color only"), testing::SizeIs(1));
  EXPECT_THAT(log_.Containing("guest frame"), testing::IsEmpty());
}

// Vulkan forbids them on a queue whose timestampValidBits is 0.
TEST_F(RendererTest, WritesNoTimestampOnAQueueWithoutThem) {
  test::Gpu gpu;
  test::SpyDevice device(gpu.device());
  device.capabilities.timestamps = false;
  static PFN_vkCmdWriteTimestamp write;
  static std::atomic<uint32_t> stamps;
  write = vkCmdWriteTimestamp;
  stamps = 0;
  const test::Swapped counted(vkCmdWriteTimestamp, [](auto... arguments) {
    ++stamps;
    write(arguments...);
  });
  Submitter submitter(Clock::Steady());
  FrameSubmission slot(device, gpu.queue(), submitter);
  slot.BeginFrameList();
  slot.SubmitFrameList();
  submitter.Drain();
  // The same queue: the frame's list is done once this is.
  gpu.Run([](rhi::RenderCommandList&) {});
  EXPECT_EQ(stamps, 0u);
  // Without timestamps there is nothing to read, and the slot must say so rather than return stale
  // values.
  EXPECT_FALSE(slot.ReadTimestamps());
}

TEST_F(RendererTest, TheSettingsFileChoosesVerticalSyncBeforeTheSwapChainStarts) {
  // The opposite of what the file says, so immediate mode can only come from the file. The earlier
  // value is restored after the test.
  const test::ScopedCvar restored("sarn_native_vsync", "true");
  ASSERT_TRUE(WriteFileText("sarn_settings.ini", "sarn_native_vsync=false\n"));
  BackendlessScreen screen;
  BackendLink link(capture_);
  Requests requests;
  FrameStatistics statistics;
  static std::vector<VkPresentModeKHR> modes;
  static PFN_vkCreateSwapchainKHR create;
  modes.clear();
  create = vkCreateSwapchainKHR;
  const test::Swapped noted(vkCreateSwapchainKHR,
                            [](VkDevice device, const VkSwapchainCreateInfoKHR* info,
                               const VkAllocationCallbacks* allocator, VkSwapchainKHR* chain) {
                              modes.push_back(info->presentMode);
                              return create(device, info, allocator, chain);
                            });
  const Presenter presenter(screen.gpu.device(), screen.window, link, requests, statistics,
                            Clock::Steady());
  ASSERT_THAT(modes, testing::Not(testing::IsEmpty()));
  // More than one swap chain may be made during the start; the last is the one in use.
  EXPECT_EQ(modes.back(), VK_PRESENT_MODE_IMMEDIATE_KHR);
}

// A driver may hold an acquire until an earlier image has been presented, and that present needs
// the swap chain's lock, which the acquire holds.
TEST_F(RendererTest, AcquiresOnlyOnceThePreviousFrameIsPresented) {
  BackendlessScreen screen;
  BackendLink link(capture_);
  Requests requests;
  FrameStatistics statistics;
  static std::mutex mutex;
  static std::condition_variable changed;
  static uint32_t acquires, presents, early;
  static PFN_vkAcquireNextImageKHR acquire;
  static PFN_vkQueuePresentKHR present;
  acquires = presents = early = 0;
  acquire = vkAcquireNextImageKHR;
  present = vkQueuePresentKHR;
  const test::Swapped checked(vkAcquireNextImageKHR, [](auto... arguments) {
    {
      const std::lock_guard lock(mutex);
      // At each acquire the images acquired so far must all have been presented. The third
      // acquire, for example, finds `acquires` at 2; with `presents` still at 1 it came too soon
      // and is counted.
      early += presents != acquires;
      ++acquires;
    }
    changed.notify_all();
    // Called without the mutex, so a driver that blocks here does not stop the replaced present
    // from counting.
    return acquire(arguments...);
  });
  const test::Swapped slow(vkQueuePresentKHR, [](auto... arguments) {
    {
      // Only gives an acquire that does not wait the chance to overtake; passes however it ends.
      std::unique_lock lock(mutex);
      // In the first present acquires is 1 and presents is 0, so 1 > 1 keeps it waiting. An
      // acquire that overtakes makes it 2 > 1 and ends the wait at once.
      changed.wait_for(lock, std::chrono::milliseconds(50), [] { return acquires > presents + 1; });
      ++presents;
    }
    return present(arguments...);
  });
  {
    Presenter presenter(screen.gpu.device(), screen.window, link, requests, statistics,
                        Clock::Steady());
    for (uint64_t frame = 0; frame < 6; ++frame) presenter.Present({.frame = frame});
    EXPECT_TRUE(test::WaitUntil([] {
      const std::lock_guard lock(mutex);
      return presents == 6;
    }));
  }
  EXPECT_EQ(presents, 6);
  EXPECT_EQ(early, 0);
}

// Counts the presents, and holds the third frame's present list in the driver until `release` has
// returned. One at a time.
class ThirdPresentListHeld {
 public:
  // `ready_` is declared ahead of the two swaps and so initialised first: Prepare must save the
  // real entry points while the globals still hold them.
  explicit ThirdPresentListHeld(std::function<void()> release)
      : ready_(Prepare(std::move(release))) {}
  ~ThirdPresentListHeld() { release_ = nullptr; }

  uint32_t presents() const { return presents_; }
  uint32_t fenced_submits() const { return fenced_submits_; }

 private:
  // Static because the replacements cannot capture anything; this is why two of these objects must
  // not exist at once.
  static inline std::function<void()> release_;
  static inline std::atomic<uint32_t> fenced_submits_, presents_;
  static inline PFN_vkQueueSubmit submit_;
  static inline PFN_vkQueuePresentKHR present_;

  // Before the entry points are swapped.
  static bool Prepare(std::function<void()> release) {
    release_ = std::move(release);
    fenced_submits_ = presents_ = 0;
    submit_ = vkQueueSubmit;
    present_ = vkQueuePresentKHR;
    return true;
  }

  [[maybe_unused]] const bool ready_;
  const test::Swapped<PFN_vkQueueSubmit> held_{
      vkQueueSubmit, [](VkQueue queue, uint32_t count, const VkSubmitInfo* infos, VkFence fence) {
        // Only a frame's present list signals a fence.
        if (fence != VK_NULL_HANDLE && ++fenced_submits_ == 3) release_();
        return submit_(queue, count, infos, fence);
      }};
  const test::Swapped<PFN_vkQueuePresentKHR> counted_{vkQueuePresentKHR, [](auto... arguments) {
                                                        ++presents_;
                                                        return present_(arguments...);
                                                      }};
};

// The last frame's present list is held up in the driver until the presenter has stopped.
TEST_F(RendererTest, PresentsNothingOnceStopped) {
  BackendlessScreen screen;
  BackendLink link(capture_);
  Requests requests;
  FrameStatistics statistics;
  std::mutex mutex;
  std::condition_variable changed;
  bool stopped = false;
  const ThirdPresentListHeld held([&] {
    std::unique_lock lock(mutex);
    changed.wait(lock, [&] { return stopped; });
  });
  {
    Presenter presenter(screen.gpu.device(), screen.window, link, requests, statistics,
                        Clock::Steady());
    for (uint64_t frame = 0; frame < 3; ++frame) presenter.Present({.frame = frame});
    // Has to return while the third list is held up, because `stopped` is set only afterwards. If
    // Stop waited for that submission, neither side would ever go on.
    presenter.Stop();
    {
      const std::lock_guard lock(mutex);
      stopped = true;
    }
    changed.notify_all();
  }
  // The third list does reach the driver, as the count of submits shows, but its image is not
  // presented.
  EXPECT_EQ(held.presents(), 2);
  EXPECT_EQ(held.fenced_submits(), 3u);
}

// The last frame's present list is held up in the driver until the presenter's destruction waits
// for it: by then the presenter must have stopped.
TEST_F(RendererTest, ItsDestructionPresentsNoFrameThatIsStillOnItsWay) {
  BackendlessScreen screen;
  BackendLink link(capture_);
  Requests requests;
  FrameStatistics statistics;
  std::atomic<pid_t> destroying = 0;
  const ThirdPresentListHeld held([&] {
    // Waits for the destroying thread to sleep, the sign that the destruction is now waiting for
    // the held list. Until `destroying` is set, a sleep inside Present is not mistaken for it.
    EXPECT_TRUE(test::WaitUntil([&] { return destroying != 0 && test::ThreadSleeps(destroying); }));
  });
  auto presenter = std::make_unique<Presenter>(screen.gpu.device(), screen.window, link, requests,
                                               statistics, Clock::Steady());
  for (uint64_t frame = 0; frame < 3; ++frame) presenter->Present({.frame = frame});
  // Set right before the destruction and not earlier, so that the held list cannot be let go while
  // frames are still being handed over.
  destroying = gettid();
  presenter.reset();
  EXPECT_EQ(held.presents(), 2);
  EXPECT_EQ(held.fenced_submits(), 3u);
}

// A backend made before the setting was applied would count the draw without its shader as lost.
TEST_F(RendererTest, TheBackendTakesTheCompileSettingInForceWhenTheRendererStarts) {
  test::GuestHeap guest;
  test::ValidateVulkan();
  // The setting changes between two renderers of the same process, so a value remembered from the
  // first round would show in the second.
  for (const bool compile : {true, false}) {
    const test::ScopedCvar setting("sarn_native_compile", compile ? "true" : "false");
    const test::LogLines log;
    const test::TestWindow real_window(64, 64);
    // The fixture's capture serves both rounds; a value left from the first would end the wait
    // below too soon.
    capture_.draws_recorded = 0;
    capture_.released_through = 0;
    auto window = std::make_unique<test::FakeWindow>();
    window->surface = real_window.Surface();
    Renderer renderer(capture_, std::move(window), Clock::Steady());
    test::PacketBuilder builder(64, 64);
    builder.packet().frame = 1;
    // No shader exists for this hash, so the draw cannot be completed. It is recorded either way,
    // but just the round that compiles reports a shader as not ready: SizeIs(compile) is 1 for
    // true and 0 for false.
    builder.DrawRect({0, 0, 8, 8}).vs_hash = 0xABCD;
    ASSERT_TRUE(renderer.Submit(std::move(builder.packet())));
    ASSERT_TRUE(test::WaitUntil([&] { return capture_.released_through > 1; }));
    renderer.Stop();
    EXPECT_EQ(capture_.draws_recorded, 1u) << compile;
    EXPECT_THAT(log.Containing("1 vertex / 0 pixel shaders not ready"), testing::SizeIs(compile))
        << compile;
  }
}

// A renderer in mode "on" on a real window's surface, with a front buffer of that window's size.
struct ShowingRenderer {
  explicit ShowingRenderer(CaptureFeedback& capture)
      : renderer(capture, OnSurface(), Clock::Steady()) {}

  std::unique_ptr<platform::Window> OnSurface() {
    auto window = std::make_unique<test::FakeWindow>();
    window->surface = real_window.Surface();
    // Points at the window's atomic and not at its value, which is still null here and is filled
    // in when the renderer opens the window. The window belongs to the renderer, so the pointer is
    // good only as long as that keeps it.
    input = &window->input;
    return window;
  }

  test::GuestHeap guest;
  const game::TextureTiler front_buffer{{.width = 64, .height = 64}};
  const game::FetchConstant front = front_buffer.Fetch(guest.Allocate(front_buffer.BaseBytes()), 0);
  // A member whose constructor makes the call at this place in the order, before the window and
  // the renderer.
  const struct Validated {
    Validated() { test::ValidateVulkan(); }
  } validated;
  const test::ScopedCvar mode{"sarn_native", "on"};
  const test::TestWindow real_window{64, 64};
  std::atomic<platform::WindowInput*>* input = nullptr;
  Renderer renderer;
};

TEST_F(RendererTest, AScreenshotAskedForWhileTheFrameHasNoImageIsOfTheNextThatHasOne) {
  ShowingRenderer showing(capture_);
  // F10 is pressed once the window is open, after the first frame; only the last has an image.
  for (uint32_t frame = 0; frame < 3; ++frame) {
    if (frame == 1) showing.input->load()->OnHotkey(platform::Hotkey::kScreenshot);
    test::PacketBuilder builder(64, 64);
    builder.packet().frame = frame;
    builder.Clear(test::kClearColor, test::kRed);
    if (frame == 2) builder.Present(showing.front);
    ASSERT_TRUE(showing.renderer.Submit(std::move(builder.packet())));
    // Waits out each frame, so the key press falls between frames 0 and 1. It also ensures that
    // the window has been opened when `input` is loaded.
    ASSERT_TRUE(test::WaitUntil([&] { return capture_.released_through > frame; }));
  }
  showing.renderer.Stop();
  // Exactly one line, for frame 2: the request outlives frame 1, which has no image, and is not
  // served twice.
  EXPECT_THAT(log_.Containing("F10"),
              testing::ElementsAre(testing::HasSubstr("screenshot of guest frame 2 to")));
  EXPECT_TRUE(FileExists(LogPath("shots") / "native_000002.ppm"));
}

// Query results show the order in which the backend completes frames, as write-backs would.
TEST_F(RendererTest, CompletesFramesInOrderAroundAScreenshot) {
  ShowingRenderer showing(capture_);
  Renderer& renderer = showing.renderer;
  for (uint32_t frame = 0; frame < 6; ++frame) {
    test::PacketBuilder builder(64, 64);
    builder.packet().frame = frame;
    builder.BeginQuery(1);
    builder.Clear(test::kClearColor, test::kRed);
    // The serial is the frame's number plus one, so the list of serials shows directly which
    // frames are complete and in what order.
    builder.EndQuery(1, frame + 1);
    builder.Present(showing.front);
    if (frame == 3) showing.input->load()->OnHotkey(platform::Hotkey::kScreenshot);
    ASSERT_TRUE(renderer.Submit(std::move(builder.packet())));
    ASSERT_TRUE(test::WaitUntil([&] { return capture_.released_through > frame; }));
    if (frame == 3) {
      // The screenshot makes the backend finish what is outstanding: the results of frames 0 to 2
      // must arrive before that of frame 3 and not be skipped or overtaken.
      EXPECT_THAT(capture_.serials, testing::ElementsAre(1, 2, 3, 4));
    }
  }
  renderer.Stop();
  // Frames 4 and 5 were submitted and released too, but their results must not be published while
  // the renderer stops.
  EXPECT_THAT(capture_.serials, testing::ElementsAre(1, 2, 3, 4)) << "none on the way out";
}

}  // namespace
}  // namespace sarn::native
