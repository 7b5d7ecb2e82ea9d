// The hand-overs between the game, the command processor, the render thread and the submitter.
#include <gmock/gmock.h>

#include <future>

#include "native/renderer/submitter.h"
#include "native/renderer/swap_pacer.h"
#include "tests/support/log_lines.h"
#include "tests/support/manual_clock.h"

namespace sarn::native {
namespace {

using namespace std::chrono_literals;
using testing::ElementsAre;
using testing::HasSubstr;

// A slow machine can only make this true more surely.
template <typename T>
bool IsBlocked(const std::future<T>& call) {
  return call.wait_for(30ms) == std::future_status::timeout;
}

FramePacket Packet(uint64_t frame) {
  FramePacket packet = {.frame = frame};
  packet.Add(DrawCommand{});
  return packet;
}

TEST(PacketQueue, HoldsTheGameAtTwoPacketsUntilOneIsTakenOrItCloses) {
  PacketQueue queue;
  const auto push = [&](uint64_t frame) {
    // The frame is captured by value because the parameter is gone by the time the thread may read
    // it. The launch policy matters too: a deferred call would never report a timeout to
    // IsBlocked.
    return std::async(std::launch::async, [&, frame] { return queue.Push(Packet(frame)); });
  };
  EXPECT_TRUE(push(1).get() && push(2).get());
  auto third = push(3);
  EXPECT_TRUE(IsBlocked(third));
  EXPECT_EQ(queue.Pop()->frame, 1);
  EXPECT_TRUE(third.get());

  auto fourth = push(4);
  EXPECT_TRUE(IsBlocked(fourth));
  // Frames 2 and 3 were queued and 4 was still waiting to get in, which makes three dropped.
  // Closing also wakes the blocked push, and the queued packets can no longer be popped.
  EXPECT_EQ(queue.Close(), 3);
  EXPECT_FALSE(fourth.get());
  EXPECT_FALSE(queue.Pop());
  EXPECT_EQ(queue.dropped(), 3);
}

TEST(PacketQueue, KeepsTheStorageOfFourPackets) {
  PacketQueue queue;
  for (uint64_t frame = 1; frame <= 6; ++frame) queue.Recycle(Packet(frame));
  for (int taken = 0; taken < 5; ++taken) {
    const FramePacket spare = queue.TakeSpare();
    EXPECT_TRUE(spare.frame == 0 && spare.draws.empty() && spare.commands.empty());
    // Six packets came back but only four were kept, so the fifth spare is a new one without
    // capacity. The kept ones are emptied and hold on to their allocation.
    EXPECT_EQ(spare.draws.capacity() > 0, taken < 4);
  }
}

TEST(SwapPacer, HoldsASwapUntilItsFrameIsRecordedOrTheRendererStops) {
  const PacketQueue queue;
  // The hour rules out a timeout, so only Recorded or Stop can release a swap.
  SwapPacer pacer(queue, Clock::Steady(), 1h);
  const auto swap = [&] {
    return std::async(std::launch::async, [&] { pacer.WaitForGuestSwap(); });
  };
  swap().get();  // Nothing is noted.
  // Each wait takes the oldest noted frame. If it took the newest, the first swap below would hang
  // on frame 12.
  for (const uint64_t frame : {9, 10, 11, 12}) pacer.NoteGuestSwap(frame);
  pacer.Recording(9);
  pacer.Recorded();
  swap().get();

  auto tenth = swap();
  pacer.Recording(10);
  EXPECT_TRUE(IsBlocked(tenth));
  pacer.Recorded();
  tenth.get();

  auto eleventh = swap();
  EXPECT_TRUE(IsBlocked(eleventh));
  pacer.Stop();
  eleventh.get();
  swap().get();
}

TEST(SwapPacer, GivesUpOnAStuckRendererAndSaysSoTwentyTimes) {
  const test::LogLines log;
  test::ManualClock clock;
  const PacketQueue queue;
  SwapPacer pacer(queue, clock, 0s);
  pacer.Recording(0);
  // This notes one frame more than fits, 0 to 64, so frame 0 falls out and the first wait is for
  // frame 1.
  for (uint64_t frame = 0; frame <= SwapPacer::kMaxNoted; ++frame) pacer.NoteGuestSwap(frame);
  // Of these waits 64 time out, one for each frame kept, and the rest find nothing noted. Only 20
  // timeouts are logged, but the summary below counts all 64.
  for (int swap = 0; swap < 100; ++swap) pacer.WaitForGuestSwap();
  const std::vector<std::string> timeouts = log.Containing("timed out");
  ASSERT_EQ(timeouts.size(), 20);
  EXPECT_THAT(timeouts[0],
              HasSubstr("waiting for guest frame 1, recorded through 0, last noted 64, "
                        "0 queued, renderer state 1 on frame 0"));

  // Frame 5000 is beyond the frames noted next, so they count as recorded and none of them waits.
  pacer.Recording(5000);
  pacer.Recorded();
  for (uint64_t frame = 65; frame <= 1200; ++frame) {
    pacer.NoteGuestSwap(frame);
    pacer.WaitForGuestSwap();
  }
  EXPECT_THAT(
      log.Containing("of 600 swaps"),
      ElementsAre(
          HasSubstr("at 64 of 600 swaps (avg 0.00 max 0.00 ms, 64 timeouts), guest frame 600"),
          HasSubstr("at 0 of 600 swaps (avg 0.00 max 0.00 ms, 0 timeouts)")));
}

TEST(Submitter, RunsJobsInOrderAndIsWaitedFor) {
  test::ManualClock clock;
  std::vector<int> ran;
  std::promise<void> go;
  Submitter submitter(clock);
  // With no job pushed yet, this must return at once.
  submitter.Drain();
  const Submitter::Ticket first = submitter.Push([&] { ran.push_back(1); });
  submitter.Push([&] {
    go.get_future().wait();
    clock.Advance(5ms);
  });
  submitter.Push([&] { ran.push_back(3); });
  submitter.WaitFor(first);
  // Reading the vector without a lock is fine here: the first job is done, and the third cannot
  // run before the promise is set.
  EXPECT_THAT(ran, ElementsAre(1));

  auto drain = std::async(std::launch::async, [&] { submitter.Drain(); });
  EXPECT_TRUE(IsBlocked(drain));
  go.set_value();
  drain.get();
  EXPECT_THAT(ran, ElementsAre(1, 3));
  // Busy time comes from the manual clock, which only the second job advanced. Taking it resets it
  // to 0.
  EXPECT_EQ(submitter.TakeBusyMs(), 5);
  EXPECT_EQ(submitter.TakeBusyMs(), 0);
}

}  // namespace
}  // namespace sarn::native
