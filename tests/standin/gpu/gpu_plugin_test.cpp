// The program plays the host and the game around the real plug-in.
#include <gtest/gtest.h>
#include <quor/graphics/skip_rendering.h>
#include <quor/ppc/guest_abi.h>
#include <quor/runtime.h>
#include <quor/runtime/services.h>

#include <array>
#include <atomic>
#include <thread>

#include "standin/tools/shader_container.h"
#include "support/bytes.h"
#include "tests/support/scoped_cvar.h"
#include "tests/support/wait_until.h"

namespace {

using namespace quor::guest;
using sarn::test::ScopedCvar;
using sarn::test::WaitUntil;

// The hooks below run on the plug-in's thread while the test body reads, so the mutex guards calls
// and thread, and waiters is atomic. Each note ends in a space, which lets a test compare the
// whole sequence as one string.
struct Host {
  std::mutex mutex;
  std::string calls;
  std::thread::id thread;
  std::atomic<uint32_t> waiters = 0;

  void Note(const std::string& call) {
    const std::lock_guard lock(mutex);
    calls += call;
    thread = std::this_thread::get_id();
  }
  std::string Calls() {
    const std::lock_guard lock(mutex);
    return calls;
  }
}* g_host;

}  // namespace

// Answers with another value than it was given, so a test can tell the host's answer from the
// packet's own word: 0x01020303 in the packet has to reach memory as 0x01020304.
uint32_t quor_skip_rendering_fence(uint32_t address, uint32_t value, uint32_t endian) {
  g_host->Note("fence(" + std::to_string(address) + "," + std::to_string(endian) + ") ");
  return value + 1;
}
void quor_skip_rendering_idle() { g_host->Note("idle "); }
void quor_skip_rendering_swap() { g_host->Note("swap "); }
uint32_t quor_skip_rendering_gpu_waiters() { return g_host->waiters; }

namespace {

class GpuPlugin : public testing::Test {
 protected:
  // Fifteen words are no multiple of a four-word fence packet, so the fourth packet in a row
  // starts at index 12 and ends at index 0. kFence is divisible by 4, which leaves its two low
  // bits free for the byte order.
  static constexpr uint32_t kRing = 0x10000, kRingWords = 15, kBuffer = 0x20000, kFence = 400;
  static constexpr uint32_t kFenceHeader = Pm4Header(Pm4::kFenceWrite, 3);
  using Bytes = std::array<uint8_t, 4>;

  void SetUp() override {
    // Must come before Setup, as the hooks use g_host without a check and the plug-in may call
    // them from then on.
    g_host = &host_;
    quor::RuntimeConfig config{.graphics = quor::system::LoadGpuPlugin("xenos", "any")};
    ASSERT_TRUE(config.graphics);
    ASSERT_EQ(runtime_.Setup({}, std::move(config)), quor::kStatusSuccess);
    mmio_.CheckStore(kGpuRingBase, kRing);
    mmio_.CheckStore(kGpuRingWords, kRingWords);
  }

  uint8_t* Physical(uint32_t address) { return runtime_.memory()->physical_membase() + address; }

  // Stores the words first and hands over the new index last, since the plug-in reads the ring on
  // another thread. One call can pass 14 words at most: 15 would bring the index back to where it
  // began, which reads as an empty ring.
  void Kick(std::initializer_list<uint32_t> words) {
    for (const uint32_t word : words) {
      sarn::StoreBig<uint32_t>(Physical(kRing + 4 * write_index_), word);
      write_index_ = (write_index_ + 1) % kRingWords;
    }
    ASSERT_TRUE(mmio_.CheckStore(kGpuRingWriteIndex, write_index_));
  }

  bool Drained() {
    uint32_t read_index = 0;
    return mmio_.CheckLoad(kGpuRingReadIndex, &read_index) && read_index == write_index_;
  }

  Bytes FenceBytes() { return sarn::LoadLittle<Bytes>(Physical(kFence)); }

  // Members are destroyed in reverse order, so the runtime goes while the cvar and the Host that
  // the hooks reach are still there.
  const ScopedCvar skip_{"gpu_skip_rendering", "true"};
  Host host_;
  quor::Runtime runtime_;
  quor::runtime::MMIOHandler& mmio_ = *quor::runtime::MMIOHandler::global_handler();
  uint32_t write_index_ = 0;
};

TEST_F(GpuPlugin, WritesTheHostsValueInTheGivenByteOrderFromItsOwnThread) {
  const std::pair<Endian, Bytes> cases[] = {
      {kEndianNone, {4, 3, 2, 1}},
      {kEndian8In16, {3, 4, 1, 2}},
      {kEndian16In32, {2, 1, 4, 3}},
      {kEndian8In32, {1, 2, 3, 4}}};  // Wraps around the ring.
  for (const auto& [endian, bytes] : cases) {
    Kick({kFenceHeader, 0, kFence | endian, 0x01020303});
    ASSERT_TRUE(WaitUntil([&] { return Drained(); }));
    EXPECT_EQ(FenceBytes(), bytes);
  }
  const std::lock_guard lock(host_.mutex);
  EXPECT_NE(host_.thread, std::this_thread::get_id());
}

TEST_F(GpuPlugin, FollowsIndirectBuffersAndSkipsOtherPackets) {
  uint32_t at = kBuffer;
  for (const uint32_t word : {kFenceHeader, 0u, kFence | kEndian8In32, 1u}) {
    sarn::StoreBig<uint32_t>(Physical(std::exchange(at, at + 4)), word);
  }
  const uint32_t swap = Pm4Header(Pm4::kSwap, 1);
  // Three of the four swap words are payload, one behind the type 0 header and two behind the type
  // 1 header. A parser that misjudged a length would note more than one swap.
  Kick({/* type 0 */ 0x00002000, swap, /* type 1 */ 0x40000000, swap, swap, kPm4Filler,
        Pm4Header(Pm4::kIndirectBuffer, 2), kBuffer, 4, swap, 0, /* cut short */ kFenceHeader});
  ASSERT_TRUE(WaitUntil([&] { return host_.Calls().ends_with("idle "); }));
  EXPECT_EQ(host_.Calls(), "fence(400,2) swap idle ");
}

TEST_F(GpuPlugin, TrailsUntilItIsWokenOrAThreadWaits) {
  // An hour, so the lag cannot run out during the test and only the wake call or a waiting thread
  // can drain the ring.
  const ScopedCvar lag("gpu_skip_rendering_lag_ms", "3600000");
  Kick({kPm4Filler});
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(Drained());
  PPCContext ctx;
  quor_skip_rendering_wake(ctx, nullptr);
  EXPECT_TRUE(WaitUntil([&] { return Drained(); }));

  host_.waiters = 1;
  Kick({kPm4Filler});
  EXPECT_TRUE(WaitUntil([&] { return Drained(); }));
}

TEST_F(GpuPlugin, LeavesTheHostOutUnlessItSkipsRendering) {
  const ScopedCvar off("gpu_skip_rendering", "false");
  Kick({kFenceHeader, 0, kFence | kEndian8In32, 9, Pm4Header(Pm4::kSwap, 1), 0});
  ASSERT_TRUE(WaitUntil([&] { return Drained(); }));
  // The packet's 9 arrives unchanged; the fence hook would have made it 10.
  EXPECT_EQ(FenceBytes(), (Bytes{0, 0, 0, 9}));
  EXPECT_EQ(host_.Calls(), "");
}

TEST(GpuPluginLoader, TakesPlainNamesOnly) {
  EXPECT_FALSE(quor::system::LoadGpuPlugin("xenos/../quorgpu-xenos", "any"));
}

TEST(GpuPluginShaders, TellsWhichConstantsAreRead) {
  constexpr guest_shader::Shader kShader{guest_shader::Stage::kPixel, "oC0 = c1 + c255;"};
  std::array<uint8_t, guest_shader::ContainerSize(kShader)> container;
  guest_shader::WriteContainer(kShader, container.data());
  const std::span microcode = std::span(container).subspan(guest_shader::layout::kSecondPart);
  std::array<uint64_t, 4> bits;
  ASSERT_TRUE(
      quor_shader_float_constant_bitmap(true, microcode.data(), microcode.size() / 4, bits.data()));
  // Constant n is bit n % 64 of word n / 64: c1 gives 2 in word 0, c255 gives bit 63 of word 3.
  // The function has to write the zero words too, as the array starts uninitialised.
  EXPECT_EQ(bits, (std::array<uint64_t, 4>{2, 0, 0, uint64_t{1} << 63}));
  EXPECT_FALSE(quor_shader_float_constant_bitmap(true, microcode.data(), 2, bits.data()));
}

}  // namespace
