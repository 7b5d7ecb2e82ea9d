/*
 * Runs a scene's frame loop and gives it a clock, pad state, logging and threads. NextFrame()
 * closes the previous frame before it decides whether to open another, so the last frame is still
 * presented. Pad polling and logging share one scratch block in guest memory, each overwriting
 * what the other left.
 */
#include "standin/game/engine/game.h"

#include "standin/game/engine/functions.h"

namespace game {
namespace {

constexpr uint32_t kServiceTrap = 20;

struct ThreadStart {
  Game::ThreadBody* body;
  uint32_t argument;
};

}  // namespace

Game::Game(Guest guest)
    : d3d_(guest), settings_(guest), scratch_(guest.AllocateVirtual(Text::kCapacity)) {
  // Two blanks of 60 a second: the limiter holds the game to 30 frames a second.
  guest.Store(limiter_word::kBlanksPerFrame, 2);
}

bool Game::NextFrame() {
  if (frames_begun_ != 0) EndFrame();
  const uint32_t limit = Parameter("frames", 0);
  if ((limit != 0 && frames_begun_ == limit) || guest().Kernel(Service::kIsTitleTerminating)) {
    Report("finished after ", frames_begun_, " frames");
    return false;
  }
  // Comes before AdvanceClock(), because frame() is one less than this count and would wrap at
  // zero.
  ++frames_begun_;
  AdvanceClock();
  PollPad();
  guest().Call(sub_837F0448, d3d_.device());
  return true;
}

void Game::EndFrame() {
  guest().Call(sub_8383FFC8, d3d_.device());
  // The slot still holds the fence from two frames ago: frame 2 finds that of frame 0. Zero marks
  // a slot not used yet, as fences start at 2.
  uint32_t& fence = frame_fences_[frame() % kFramesInFlight];
  const uint32_t oldest_fence = fence;
  fence = d3d_.next_fence();
  d3d_.Present();
  if (oldest_fence != 0) d3d_.WaitForFence(oldest_fence);
  guest().Call(sub_827B5878);
}

void Game::AdvanceClock() {
  const uint64_t ticks = sarnfs_query_timebase();
  if (frame() == 0) first_ticks_ = ticks;
  // With step_ms=16, frame 30 is at 0.48 seconds however long it took to draw.
  seconds_ = settings_.Has("step_ms")
                 ? static_cast<float>(frame() * Parameter("step_ms", 0)) / 1000
                 : static_cast<float>(ticks - first_ticks_) / quor::guest::kTimebaseFrequency;
}

void Game::PollPad() {
  pad_ = {};
  if (guest().Kernel(Service::kGetPadState, 0, scratch_) != 0) return;
  // One load covers the buttons and both triggers: 0x1000FF00 means buttons 0x1000, left trigger
  // 255, right trigger 0.
  const uint32_t keys = guest().Load(scratch_ + offsetof(quor::guest::PadState, buttons));
  const uint32_t left = guest().Load(scratch_ + offsetof(quor::guest::PadState, left_x));
  const uint32_t right = guest().Load(scratch_ + offsetof(quor::guest::PadState, right_x));
  pad_ = {.buttons = keys >> 16,
          .left_trigger = static_cast<uint8_t>(keys >> 8),
          .right_trigger = static_cast<uint8_t>(keys),
          .left_x = static_cast<int16_t>(left >> 16),
          .left_y = static_cast<int16_t>(left),
          .right_x = static_cast<int16_t>(right >> 16),
          .right_y = static_cast<int16_t>(right)};
}

void Game::Print(const Text& line) const {
  __builtin_memcpy(guest().At(scratch_), line.c_str(), Text::kCapacity);
  PPCContext& ctx = guest().ctx();
  ctx.r3.u64 = scratch_;
  ctx.r4.u64 = line.size();
  sarnfs_trap(ctx, guest().base(), kServiceTrap);
}

uint32_t Game::StartThread(ThreadBody* body, uint32_t argument) const {
  const ThreadStart start = {body, argument};
  // The new thread may start after this call has returned, so its arguments go in a guest block
  // that ThreadEntry() frees.
  const uint32_t block = guest().AllocateVirtual(sizeof start);
  __builtin_memcpy(guest().At(block), &start, sizeof start);
  return guest().Kernel(Service::kCreateThread, kThreadEntryAddress, block);
}

void ThreadEntry(PPCContext& ctx, uint8_t* base) {
  const Guest guest(ctx, base);
  const uint32_t block = ctx.r3.u32;
  ThreadStart start;
  __builtin_memcpy(&start, guest.At(block), sizeof start);
  guest.Free(block);
  start.body(guest, start.argument);
}

}  // namespace game
