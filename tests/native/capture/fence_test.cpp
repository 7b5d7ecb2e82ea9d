/*
 * Checks that a draw is rendered from the bytes it was issued with, although the game rewrites its
 * buffers once a fence has passed. Each draw is queued with the fence value behind it; when the
 * command processor reaches that value, the draw's bytes are copied or the processor waits for the
 * renderer. ApplyFenceCopies moves the copies into the packet and marks the frame as begun,
 * DrawsRecorded reports progress, and FenceCopiesRecorded ends the frame and its waits. A fence
 * that has to wait runs on its own thread here, because the test's thread is the one that releases
 * it.
 */
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <future>
#include <thread>

#include "base/guest_memory.h"
#include "native/capture/fence_coupling.h"
#include "tests/native/capture/capture_fixture.h"
#include "tests/support/heap.h"
#include "tests/support/wait_until.h"

namespace sarn::test {
namespace {

using namespace std::chrono_literals;
using testing::HasSubstr;

class Fence : public CaptureFixture {
 protected:
  // The future's destructor also blocks until the fence has passed, so a test has to release the
  // wait before it returns.
  std::future<void> PassFenceOnAnotherThread(uint32_t value) {
    return std::async(std::launch::async, [this, value] { WriteFence(value); });
  }
  // Ends frame 0, at which the counters are logged.
  std::string FinishAndReport() {
    feedback_.FenceCopiesRecorded(0);
    return log_.Containing("fence copies").at(0);
  }

  // Longer than a test may run: a wait that should not happen is a hang, never a slow pass.
  ScopedCvar patience_{"sarn_native_fence_wait_ms", "1000000"};
};

TEST_F(Fence, APacketKeepsTheBytesThatTheGameOverwroteAfterItsFence) {
  // Four 16-bit indices: 3, 1, 2 and 0xFFFF, which restarts the strip. With base vertex 4 they
  // reach vertices 5 to 7, so the copy starts at 5 and holds 105 to 107. Counting the restart as
  // an index would stretch the range.
  BindIndices({0x00030001, 0x0002FFFF});
  for (const bool copying : {true, false}) {
    const ScopedCvar copy("sarn_native_fence_copy", copying ? "true" : "false");
    FillVertices(100);
    game_->DrawIndexed(Primitive::kStrip, 4, 0, 4);
    const uint32_t fence = game_->InsertFence();
    Draw();
    WriteFence(fence);
    // The game may reuse the buffer from here on, so the copy has to be complete when WriteFence
    // returns.
    FillVertices(200);
    FramePacket& packet = Swap();
    feedback_.ApplyFenceCopies(packet);
    // Ends the frame in both passes, so that the second one starts with nothing to wait for.
    feedback_.FenceCopiesRecorded(packet.frame);

    const DrawCommand& draw = packet.draws[0];
    EXPECT_EQ(packet.draws[1].snapshot_vertices, 0u) << "its fence was not reached";
    if (!copying) {
      EXPECT_EQ(draw.snapshot_vertices, 0u);
      continue;
    }
    EXPECT_EQ(draw.first_vertex, 5u);
    EXPECT_THAT(CopiedVertices(packet, draw), ElementsAre(105, 106, 107));
    EXPECT_THAT(Words(packet, draw.index_snapshot_offset, draw.index_snapshot_bytes),
                ElementsAre(0x00030001, 0x0002FFFF));
  }
}

TEST_F(Fence, AStaleStreamThatTheDrawDoesNotReadLeavesItsCopyWhole) {
  // The declaration reads stream 0 alone, so the size of stream 1 must not limit what is copied.
  const game::VertexElement position[] = {
      {0, 0, game::VertexType::kUInt1, game::VertexUsage::kPosition}};
  game_->SetDeclaration(game_->CreateDeclaration(position));
  // Left from an earlier mesh: two vertices, fewer than the draw's first one.
  game_->SetStreamSource(1, game_->CreateVertexBuffer(8), 0, 4);
  for (const char* snapshots : {"false", "true"}) {
    const ScopedCvar snapshot("sarn_native_snapshot_draws", snapshots);
    // The pass before left the buffer at 200 and up.
    FillVertices(100);
    Draw(2);
    PassFence();
    FillVertices(200);
    FramePacket& packet = Swap();
    feedback_.ApplyFenceCopies(packet);
    EXPECT_THAT(CopiedVertices(packet, packet.draws[0]), ElementsAre(102, 103, 104)) << snapshots;
    feedback_.FenceCopiesRecorded(packet.frame);
  }
}

TEST_F(Fence, ADrawReplayedFromACommandBufferIsCopiedAtTheFenceAfterItsRun) {
  const game::CommandBuffer buffer = game_->CreateCommandBuffer();
  game_->BeginCommandBuffer(buffer);
  Draw(1);
  game_->EndCommandBuffer(buffer);
  game_->RunCommandBuffer(buffer);
  FramePacket& recorded = Swap();
  feedback_.ApplyFenceCopies(recorded);
  feedback_.FenceCopiesRecorded(recorded.frame);
  // The second frame consists of this replay, with no Draw call of its own. The run has to queue
  // the draw again under the fence that follows it, or the packet would show 201 to 203.
  game_->RunCommandBuffer(buffer);
  PassFence();
  FillVertices(200);
  FramePacket& packet = Swap();
  feedback_.ApplyFenceCopies(packet);
  ASSERT_EQ(Outline(packet), "D1");
  EXPECT_THAT(CopiedVertices(packet, packet.draws[0]), ElementsAre(101, 102, 103));
  feedback_.FenceCopiesRecorded(packet.frame);
}

TEST_F(Fence, LagHoldsTheValueBackUntilTheProcessorIdlesOrSwaps) {
  const ScopedCvar lag("sarn_native_fence_lag", "2");
  EXPECT_EQ(WriteFence(50), 50u) << "no draw has told the fence's address yet";
  Draw();
  // Only the fence's own address is held back; a value written elsewhere passes unchanged.
  EXPECT_EQ(quor_skip_rendering_fence(game::Physical(vertices_.data), 7, 2), 7u);
  // A lag of 2 takes 4 off the value, so 100 becomes 96. For 98 that would give 94, but what the
  // game sees does not go backwards.
  EXPECT_EQ(WriteFence(100), 96u);
  EXPECT_EQ(WriteFence(98), 96u);
  quor_skip_rendering_idle();
  // The idle processor writes the value that it was given last, 98, with no lag taken off.
  EXPECT_EQ(game_.guest().Load(game_->fence_address()), 98u);

  for (uint32_t endian = 0; endian < 4; ++endian) {
    WriteFence(0x11223300 + endian, endian);
    quor_skip_rendering_swap();
    // The held value is written in the byte order that came with its fence: 0 reverses the bytes
    // for the guest, 1 exchanges the halves, 2 keeps the number and 3 swaps the bytes within each
    // half.
    const uint32_t expected[] = {0x00332211, 0x33011122, 0x11223302, 0x22110333};
    EXPECT_EQ(game_.guest().Load(game_->fence_address()), expected[endian]) << endian;
  }
  // One for each swap in the loop; the idle call paced nothing.
  EXPECT_EQ(renderer_.paced_swaps, 4u);
}

TEST_F(Fence, ValuesAreComparedAcrossTheirWrapAround) {
  Draw();
  ASSERT_EQ(game_->next_fence(), 2u);
  // The draw waits for 2. As a plain number 0xFFFFFFFF is past that and would copy 100 to 102 now,
  // but across the wrap it lies three before it. The copy is made at 3, when the buffer holds 200
  // and up.
  WriteFence(0xFFFFFFFF);
  FillVertices(200);
  WriteFence(3);
  FillVertices(300);
  FramePacket& packet = Swap();
  feedback_.ApplyFenceCopies(packet);
  EXPECT_THAT(CopiedVertices(packet, packet.draws[0]), ElementsAre(200, 201, 202));
}

TEST_F(Fence, AQueuedFrameIsWaitedForInsteadOfCopied) {
  Draw();
  const uint32_t fence = game_->InsertFence();
  FramePacket& packet = Swap();
  std::future<void> processor = PassFenceOnAnotherThread(fence);
  feedback_.ApplyFenceCopies(packet);
  // This is the frame's only draw, yet the fence stays closed: by default it waits until the whole
  // frame is recorded.
  feedback_.DrawsRecorded(1);
  EXPECT_EQ(processor.wait_for(50ms), std::future_status::timeout);
  // Ending the frame releases the fence as well as logging the counters, and 0 draws shows that
  // the wait took the place of a copy.
  EXPECT_THAT(FinishAndReport(), HasSubstr(": 0 draws (0 KB)"));
  processor.get();
}

TEST_F(Fence, TwoSettingsWaitOnlyForTheDraw) {
  for (const auto& [name, value] : {std::pair("sarn_native_fence_wait_draw", "true"),
                                    std::pair("sarn_native_fence_wait", "false")}) {
    const ScopedCvar setting(name, value);
    Draw();
    Draw();
    const uint32_t fence = game_->InsertFence();
    Draw();
    FramePacket& packet = Swap();
    // The frame has begun, so a copy would come too late for it. Even with waiting for frames
    // turned off, the fence has to wait for the draw.
    feedback_.ApplyFenceCopies(packet);
    feedback_.DrawsRecorded(1);
    std::future<void> processor = PassFenceOnAnotherThread(fence);
    EXPECT_EQ(processor.wait_for(50ms), std::future_status::timeout) << name;
    // The argument is a count: two draws cover all those before the fence, and the third lies
    // behind it.
    feedback_.DrawsRecorded(2);
    processor.get();
    feedback_.FenceCopiesRecorded(packet.frame);
  }
}

TEST_F(Fence, EachDrawTimesOutByItselfAndIsCopiedUnlessItsFrameHasBegun) {
  // Replaces the fixture's long patience, since here the timeouts are what is tested.
  const ScopedCvar patience("sarn_native_fence_wait_ms", "2");
  Draw(0);
  Draw(1);
  const uint32_t first_fence = game_->InsertFence();
  Draw(2);
  Draw(3);
  const uint32_t second_fence = game_->InsertFence();
  FramePacket& packet = Swap();
  // The frame is queued but not begun: each of the two draws waits 2 ms in vain and is then
  // copied.
  WriteFence(first_fence);
  feedback_.ApplyFenceCopies(packet);
  // The copies are already applied, so draws 2 and 3 get none. One more timeout makes the three in
  // the report, and the fence still passes with its full value.
  EXPECT_EQ(WriteFence(second_fence), second_fence);

  EXPECT_THAT(CopiedVertices(packet, packet.draws[1]), ElementsAre(101, 102, 103));
  EXPECT_THAT(FinishAndReport(),
              testing::ContainsRegex(": 2 draws .* renderer 3 times .* 3 timeouts., 0 queued"));
}

TEST_F(Fence, AFrameBeingRecordedTooLateLeavesTheLaterFramesTheirCopies) {
  const ScopedCvar patience("sarn_native_fence_wait_ms", "2");
  Draw(0);
  FramePacket& late = Swap();
  // From here the late frame counts as being recorded: its draw can be waited for but no longer
  // copied.
  feedback_.ApplyFenceCopies(late);
  Draw(1);
  // This fence waits once for the late frame, gives up and copies the draw of the frame being
  // built. The next one must not wait for the late frame again.
  PassFence();
  PassFence();
  FillVertices(200);
  FramePacket& next = Swap();
  // Ending the late frame must leave the copies of the frame behind it in place.
  feedback_.FenceCopiesRecorded(late.frame);
  feedback_.ApplyFenceCopies(next);
  EXPECT_THAT(CopiedVertices(next, next.draws[0]), ElementsAre(101, 102, 103));
  EXPECT_THAT(log_.Containing("fence copies").at(0),
              HasSubstr(": 1 draws (0 KB), GPU waited for the renderer 1 times"))
      << "the second fence waited for the late frame again";
  feedback_.FenceCopiesRecorded(next.frame);
}

TEST_F(Fence, ADiscardedFrameIsNotWaitedForAndItsCopiesAreFreed) {
  renderer_.stopped = true;
  for (uint64_t frame = 0; frame < 2; ++frame) {
    Draw();
    PassFence();
    Draw();
    game_->Present();
    // With the patience of this fixture, a wait for the frame just discarded would hang here.
    PassFence();
    // A packet made by hand under the discarded frame's number would receive its copies if they
    // were still kept.
    FramePacket probe;
    probe.frame = frame;
    probe.Add(DrawCommand{});
    feedback_.ApplyFenceCopies(probe);
    EXPECT_EQ(probe.fence_arena.size(), 0u);
    feedback_.FenceCopiesRecorded(frame);
    // The second round discards its frame for lack of a consumer instead of a refused packet.
    AttachPacketConsumer(nullptr);
  }
}

TEST_F(Fence, AFrameDroppedMidwayLeavesTheFramesQueuedBeforeItTheirCopies) {
  const ScopedCvar copy_at_once("sarn_native_fence_wait", "false");
  Draw(0);
  PassFence();
  Draw(1);
  const uint32_t fence = game_->InsertFence();
  FramePacket& queued = Swap();
  Draw(2);
  {
    // With the mode off, the swap drops the frame in progress while its draw is queued behind
    // those of the frame before.
    const ScopedCvar off("sarn_native", "off");
    game_->Present();
  }
  // Draw 1 gets its copy only now, after the drop, so the drop must not have removed it from the
  // queue.
  WriteFence(fence);
  FillVertices(200);
  feedback_.ApplyFenceCopies(queued);
  EXPECT_THAT(CopiedVertices(queued, queued.draws[0]), ElementsAre(100, 101, 102));
  EXPECT_THAT(CopiedVertices(queued, queued.draws[1]), ElementsAre(101, 102, 103));
  feedback_.FenceCopiesRecorded(queued.frame);
}

TEST_F(Fence, AFrameDroppedWhileTheGameSpillsLeavesTheFrameQueuedBeforeItItsCopies) {
  const ScopedCvar copy_at_once("sarn_native_fence_wait", "false");
  // More than the game can queue without a lock, so that the last ones wait in the spill.
  constexpr uint32_t kDraws = 9000;
  for (uint32_t i = 0; i < kDraws; ++i) Draw(i % 8);
  FramePacket& queued = Swap();
  Draw(0);
  {
    const ScopedCvar off("sarn_native", "off");
    game_->Present();
  }
  PassFence();
  FillVertices(200);
  feedback_.ApplyFenceCopies(queued);
  ASSERT_THAT(queued.draws, SizeIs(kDraws));
  // Draw 8999 starts at vertex 8999 % 8 = 7. It was queued last, so it is among those in the spill
  // when the next frame is dropped.
  EXPECT_THAT(CopiedVertices(queued, queued.draws.back()), ElementsAre(107, 108, 109));
  feedback_.FenceCopiesRecorded(queued.frame);
}

TEST_F(Fence, WithoutARendererThePeriodIsReportedAtItsDroppedFrame) {
  renderer_.stopped = true;
  Draw();
  PassFence();
  // Nobody calls FenceCopiesRecorded in this test, so the drop of frame 0 has to complete the
  // period and bring out the report.
  game_->Present();
  PassFence();
  EXPECT_THAT(log_.Containing("fence copies"), ElementsAre(HasSubstr(": 1 draws")));
}

TEST_F(Fence, FramesThatNobodyRecordsHoldNoMemoryWhenNoFenceIsReached) {
  renderer_.stopped = true;
  const auto frames = [&](int count) {
    for (int frame = 0; frame < count; ++frame) {
      for (int draw = 0; draw < 50; ++draw) Draw();
      game_->Present();
    }
  };
  // Past what the game can queue without a lock.
  frames(200);
  const size_t before = HeapBytes();
  frames(400);
  // The 400 frames queue 20000 draws, so 64 KB leaves about three bytes for each: keeping them
  // would go far beyond it.
  EXPECT_LT(HeapBytes(), before + (64 << 10));
}

TEST_F(Fence, CopiesOfAFrameOutliveTheRecordingOfTheFrameBefore) {
  Draw(0);
  FramePacket& recorded = Swap();
  Draw(1);
  const uint32_t fence = game_->InsertFence();
  // The renderer is done with the first frame before the command processor has seen either.
  feedback_.ApplyFenceCopies(recorded);
  feedback_.FenceCopiesRecorded(recorded.frame);
  // This fence lies behind draws of both frames. The first is recorded and needs nothing more; the
  // second is still being built and gets its copy.
  WriteFence(fence);
  FillVertices(200);
  FramePacket& next = Swap();
  feedback_.ApplyFenceCopies(next);
  EXPECT_THAT(CopiedVertices(next, next.draws[0]), ElementsAre(101, 102, 103));
  feedback_.FenceCopiesRecorded(next.frame);
}

TEST_F(Fence, DrawsBeyondWhatTheGameCanQueueWithoutALockAreCopiedToo) {
  constexpr uint32_t kDraws = 9000;
  for (uint32_t i = 0; i < kDraws; ++i) Draw(i % 8);
  PassFence();
  FramePacket& packet = Swap();
  feedback_.ApplyFenceCopies(packet);
  ASSERT_THAT(packet.draws, SizeIs(kDraws));
  // Samples ten draws from the whole range. The step is odd, so the samples also go through all
  // eight start vertices.
  for (uint32_t i = 0; i < kDraws; i += 997) {
    EXPECT_THAT(CopiedVertices(packet, packet.draws[i]),
                ElementsAre(100 + i % 8, 101 + i % 8, 102 + i % 8))
        << i;
  }
  feedback_.FenceCopiesRecorded(packet.frame);
}

TEST_F(Fence, APacketTakesNoCopyForADrawItLacksNorOverADrawsOwnSnapshot) {
  Draw(0);
  Draw(1);
  PassFence();
  FramePacket& packet = Swap();
  // Only the first draw is left, in storage of its own size, and it has a snapshot already.
  packet.draws = std::vector(packet.draws.begin(), packet.draws.begin() + 1);
  DrawCommand& own = packet.draws[0];
  own.first_vertex = 7;
  own.snapshot_vertices = 1;
  Draw(2);
  PassFence();
  FramePacket& next = Swap();
  next.draws = std::vector<DrawCommand>();

  feedback_.ApplyFenceCopies(packet);
  // The fence copy of this draw would have set first vertex 0 and three vertices.
  EXPECT_EQ(std::tuple(own.first_vertex, own.snapshot_vertices, own.stream_snapshot_offsets[0]),
            std::tuple(7u, 1u, 0u));
  feedback_.FenceCopiesRecorded(packet.frame);
  feedback_.ApplyFenceCopies(next);
  EXPECT_NE(next.fence_arena.size(), 0u) << "the copies of the draws that it lacks";
  feedback_.FenceCopiesRecorded(next.frame);
}

// The steady clock, read by nothing but the fence coupling's waits. A closed gate holds every
// reader, which reads it with the copy lock held.
class WatchedClock final : public Clock {
 public:
  TimePoint Now() override {
    // Counted before the gate, so that a test can see a reader arrive while it is held.
    ++reads;
    closed.wait(true);
    return Steady().Now();
  }
  void SleepUntil(TimePoint time) override { Steady().SleepUntil(time); }

  void Open() {
    // The store has to come before the notification, as a reader woken while the gate is still
    // closed goes back to sleep.
    closed = false;
    closed.notify_all();
  }

  std::atomic<uint32_t> reads = 0;
  std::atomic<bool> closed = false;
};

// Shared by the tests below, so they compare reads with a count taken beforehand and not with
// zero.
WatchedClock g_watched_clock;

class FenceWait : public CaptureFixture {
 protected:
  FenceWait() : CaptureFixture(false, g_watched_clock) {}

  ScopedCvar patience_{"sarn_native_fence_wait_ms", "1000000"};
};

TEST_F(FenceWait, TheDrawWaitedForIsKeptWhileTheQueueGrowsBehindIt) {
  Draw(0);
  const uint32_t fence = game_->InsertFence();
  const uint64_t frame = Swap().frame;
  const uint32_t reads = g_watched_clock.reads;
  std::future<void> processor =
      std::async(std::launch::async, [this, fence] { WriteFence(fence); });
  // The fence reads the clock once it has something to wait for, so a higher count shows that it
  // found the queued frame.
  ASSERT_TRUE(WaitUntil([&] { return g_watched_clock.reads > reads; }));
  // Reach the processor's queue when the frame it waits for is recorded, which moves that queue.
  for (int i = 0; i < 1000; ++i) Draw(1);
  feedback_.FenceCopiesRecorded(frame);
  processor.get();

  PassFence();
  FramePacket& packet = Swap();
  feedback_.ApplyFenceCopies(packet);
  ASSERT_THAT(packet.draws, SizeIs(1000));
  for (const DrawCommand& draw : {packet.draws.front(), packet.draws.back()}) {
    EXPECT_THAT(CopiedVertices(packet, draw), ElementsAre(101, 102, 103));
  }
}

TEST_F(FenceWait, TheGameDropsFramesWhileTheProcessorHoldsTheCopyLock) {
  Draw(0);
  const uint32_t fence = game_->InsertFence();
  const uint64_t frame = Swap().frame;
  const uint32_t reads = g_watched_clock.reads;
  // The processor stops inside its clock read and keeps the copy lock until Open.
  g_watched_clock.closed = true;
  std::future<void> processor =
      std::async(std::launch::async, [this, fence] { WriteFence(fence); });
  const bool waiting = WaitUntil([&] { return g_watched_clock.reads > reads; });
  // Loses a frame in three ways: the mode is off, the consumer refuses the packet, and no consumer
  // is attached. None of them may need the copy lock.
  std::future<void> game = std::async(std::launch::async, [this] {
    Draw(1);
    {
      const ScopedCvar off("sarn_native", "off");
      game_->Present();
    }
    renderer_.stopped = true;
    Draw(2);
    game_->Present();
    AttachPacketConsumer(nullptr);
    Draw(3);
    game_->Present();
  });
  // An expectation and not an assertion: returning early would leave the gate closed and both
  // futures waiting in their destructors.
  EXPECT_TRUE(waiting && WaitUntil([&] { return game.wait_for(0s) == std::future_status::ready; }))
      << "a discard waited for the copy lock";
  g_watched_clock.Open();
  game.get();
  // The open gate lets the processor go on to its real wait, which only the end of its frame
  // finishes.
  feedback_.FenceCopiesRecorded(frame);
  processor.get();
}

// A frame is dropped at its swap, just after the game moved on to the next: the command processor
// may already be waiting for it.
TEST(FenceCouplingAlone, AFrameDroppedWhileTheProcessorWaitsForItEndsTheWait) {
  const ScopedCvar patience("sarn_native_fence_wait_ms", "1000000");
  std::atomic<uint64_t> guest_frame = 0;
  FenceCoupling coupling(guest_frame, g_watched_clock);
  for (uint64_t frame = 0; frame < 3; ++frame) {
    coupling.Queue(frame, 0, static_cast<uint32_t>(frame + 1), DrawGeometry{});
    // Moves the game past the frame before the fence comes, because a frame still being built is
    // copied and not waited for.
    guest_frame = frame + 1;
    const uint32_t reads = g_watched_clock.reads;
    std::future<void> processor = std::async(std::launch::async, [&coupling, frame] {
      coupling.FenceReached(static_cast<uint32_t>(frame + 1), PhysicalMemory());
    });
    ASSERT_TRUE(WaitUntil([&] { return g_watched_clock.reads > reads; }));
    coupling.DropFrame(frame);
    const bool ended =
        WaitUntil([&] { return processor.wait_for(0s) == std::future_status::ready; });
    // Ends a wait that the drop did not end, so that the test fails instead of hanging in get.
    if (!ended) coupling.FenceCopiesRecorded(frame);
    processor.get();
    ASSERT_TRUE(ended) << "the wait for frame " << frame << " went on after it was dropped";
  }
}

// The gate holds the command processor between its last look at the queue and its wait.
TEST(FenceCouplingAlone, AFrameDroppedJustBeforeTheProcessorWaitsEndsTheWait) {
  const ScopedCvar patience("sarn_native_fence_wait_ms", "1000000");
  std::atomic<uint64_t> guest_frame = 1;
  FenceCoupling coupling(guest_frame, g_watched_clock);
  coupling.Queue(0, 0, 1, DrawGeometry{});
  const uint32_t reads = g_watched_clock.reads;
  g_watched_clock.closed = true;
  std::future<void> processor =
      std::async(std::launch::async, [&coupling] { coupling.FenceReached(1, PhysicalMemory()); });
  const bool held = WaitUntil([&] { return g_watched_clock.reads > reads; });
  // Nobody sleeps yet, so a notification alone would be lost: the processor has to notice the drop
  // by itself before it goes to sleep.
  coupling.DropFrame(0);
  g_watched_clock.Open();
  const bool ended = WaitUntil([&] { return processor.wait_for(0s) == std::future_status::ready; });
  if (!ended) coupling.FenceCopiesRecorded(0);
  processor.get();
  EXPECT_TRUE(held && ended) << "the wait went on after its frame was dropped";
}

// The game overfills the ring of copies while the command processor drains it now and then, and
// rewrites each draw's vertex once the draw's fence has passed, as it reuses its buffers: a copy
// made after that holds a later draw's number.
TEST(FenceCouplingAlone, EachCopyIsMadeBeforeItsFencePassesWhileTheRingOverflows) {
  constexpr uint32_t kDraws = 100000;
  constexpr uint32_t kSlots = 20000;  // How far the game may run ahead of the fences.
  constexpr uint32_t kBurst = 10000;  // Draws queued between two fences, more than the ring holds.
  // After a burst ending at seen, the game may run to seen - 5000 + 20000, which is beyond the
  // seen + 10000 that the processor waits for next. Other values have to keep this, or both sides
  // wait forever.
  constexpr uint32_t kLag = 5000;     // Draws left behind the fence each time.
  std::atomic<uint64_t> guest_frame = 0;
  FenceCoupling coupling(guest_frame, Clock::Steady());
  const std::unique_ptr<uint8_t, decltype(&std::free)> block(
      static_cast<uint8_t*>(std::calloc(PhysicalMemory::kSize, 1)), &std::free);
  const PhysicalMemory memory(block.get());
  std::atomic<uint32_t> queued = 0;
  std::atomic<uint32_t> passed = 0;  // Draws whose fence has passed.

  // Draw i reads slot i % kSlots, and fence value i lets it pass.
  std::future<void> processor = std::async(std::launch::async, [&] {
    uint32_t seen = 0;
    while (seen < kDraws) {
      seen = std::min(seen + kBurst, kDraws);
      while (queued.load() < seen) queued.wait(queued.load());
      // The first burst gives 10000 - 5000 - 1 = 4999, so draws 0 to 4999 pass. The last one
      // leaves no lag, so that each draw gets its copy.
      const uint32_t reached = (seen == kDraws ? kDraws : seen - kLag) - 1;
      coupling.FenceReached(reached, memory);
      // Published after FenceReached returns, because the game overwrites these slots as soon as
      // it sees the new count.
      passed = reached + 1;
      passed.notify_all();
    }
  });
  for (uint32_t i = 0; i < kDraws; ++i) {
    while (i >= kSlots && passed.load() <= i - kSlots) passed.wait(passed.load());
    // Draw 20000 comes back to 0x1000, the address of draw 0, and may write there only once passed
    // is above 0.
    const uint32_t address = 0x1000 + 4 * (i % kSlots);
    std::memcpy(block.get() + address, &i, 4);
    DrawGeometry geometry;
    geometry.count = 1;
    geometry.streams[0] = {.address = address, .size = 4, .stride = 4};
    coupling.Queue(0, i, i, geometry);
    // Raised after the draw is queued, so a fence never covers a draw that the coupling has not
    // been given.
    queued = i + 1;
    queued.notify_all();
  }
  processor.get();

  FramePacket packet;
  packet.draws.resize(kDraws);
  coupling.ApplyFenceCopies(packet);
  uint32_t wrong = 0;
  for (uint32_t i = 0; i < kDraws; ++i) {
    const DrawCommand& draw = packet.draws[i];
    const std::span<const uint8_t> copy = packet.Bytes(draw.stream_snapshot_offsets[0], 4);
    // The complement differs from i for any i, so a draw without a copy of exactly one vertex
    // counts as wrong.
    uint32_t value = ~i;
    if (draw.snapshot_vertices == 1 && copy.size() == 4) std::memcpy(&value, copy.data(), 4);
    // Names only the first wrong draw; the others are just counted.
    if (value != i && wrong++ == 0) ADD_FAILURE() << "draw " << i << " has " << value;
  }
  EXPECT_EQ(wrong, 0u);
  coupling.FenceCopiesRecorded(0);
}

// Records each frame on a thread of its own, reading the vertices as the backend would.
class ThreadedRenderer : public PacketCollector {
 public:
  bool Submit(FramePacket&& packet) override {
    // Holds the game at its swap until the frame before is recorded. Only one thread at a time
    // then appends to first_vertices_, which needs no lock.
    if (thread_.joinable()) thread_.join();
    thread_ = std::thread([this, packet = std::move(packet)]() mutable { Record(packet); });
    return true;
  }
  void WaitForGuestSwap() override {}

  std::vector<uint32_t> Finish() {
    // Needs at least one submitted frame, since joining a thread that was never started throws.
    thread_.join();
    return first_vertices_;
  }

 private:
  void Record(FramePacket& packet) {
    CaptureFeedback& feedback = ProcessCaptureFeedback();
    feedback.ApplyFenceCopies(packet);
    for (uint32_t i = 0; i < packet.draws.size(); ++i) {
      const DrawCommand& draw = packet.draws[i];
      // Without a copy the vertex is read from live guest memory, which is right only as long as
      // the fence keeps the game from rewriting it.
      const uint8_t* vertex =
          draw.snapshot_vertices != 0
              ? packet.At(draw.stream_snapshot_offsets[0])
              : PhysicalMemory::OfRuntime().From(draw.streams[0].address).data();
      first_vertices_.push_back(LoadBig<uint32_t>(vertex));
      // Reported after the read, because a fence waiting for this draw may then pass and the game
      // may overwrite the vertex.
      feedback.DrawsRecorded(i + 1);
    }
    feedback.FenceCopiesRecorded(packet.frame);
  }

  std::thread thread_;
  std::vector<uint32_t> first_vertices_;
};

class FenceWithGpu : public CaptureFixture {
 protected:
  FenceWithGpu() : CaptureFixture(true) {}

  ScopedCvar skip_{"gpu_skip_rendering", "true"};
  ScopedCvar lag_{"gpu_skip_rendering_lag_ms", "0"};
  ScopedCvar patience_{"sarn_native_fence_wait_ms", "1000000"};
};

TEST_F(FenceWithGpu, EveryDrawSeesItsOwnBytesWhileThreeThreadsShareOneBuffer) {
  ThreadedRenderer renderer;
  AttachPacketConsumer(&renderer);
  // ThreadSanitizer cannot tell that two views show the same page, so all threads use this one.
  const PhysicalMemory memory = PhysicalMemory::OfRuntime();
  // The command processor writes this word on its own thread, so it is read atomically. It holds
  // the guest's byte order, hence the swap before it is compared.
  const std::atomic_ref fence_word(
      *reinterpret_cast<uint32_t*>(memory.From(game_->fence_address()).data()));
  const auto wait_for = [&](uint32_t fence) {
    return WaitUntil([&] { return ByteSwap(fence_word.load()) >= fence; });
  };
  std::vector<uint32_t> drawn;
  for (uint32_t frame = 0; frame < 240; ++frame) {
    // Four stretches of 60 frames go through each pairing of the two wait settings, while the lag
    // alternates between 0 and 1 from frame to frame.
    const ScopedCvar wait("sarn_native_fence_wait", frame / 60 % 2 ? "false" : "true");
    const ScopedCvar wait_draw("sarn_native_fence_wait_draw", frame >= 120 ? "true" : "false");
    const ScopedCvar lag("sarn_native_fence_lag", std::to_string(frame % 2));
    for (uint32_t draw = 0; draw < 3; ++draw) {
      // Each value is unique, as in 1000 * 5 + 100 * 2 = 5200 for draw 2 of frame 5, so a read
      // that comes too early or too late shows up as another draw's number.
      drawn.push_back(1000 * frame + 100 * draw);
      StoreBig<uint32_t>(memory.From(vertices_.data).data(), drawn.back());
      Draw();
      const uint32_t fence = game_->next_fence();
      // The last fence of a frame is reached while the renderer has it.
      if (draw == 2) game_->Present();
      game_->InsertFence();
      // The next draw rewrites the same vertex, so the game has to see the fence first.
      ASSERT_TRUE(wait_for(fence));
    }
  }
  // Finish joins the last recording, so all 720 values are there, in the order of the draws.
  EXPECT_EQ(renderer.Finish(), drawn);
  AttachPacketConsumer(nullptr);
}

}  // namespace
}  // namespace sarn::test
