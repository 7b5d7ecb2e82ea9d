#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>

#include "base/clock.h"
#include "native/renderer/packet_queue.h"
#include "native/renderer/tally.h"

namespace sarn::native {

// Holds the emulated GPU at each guest swap until the renderer has recorded that frame. Without it
// a GPU that draws nothing would run ahead by any number of frames.
class SwapPacer {
 public:
  static constexpr size_t kMaxNoted = 64;

  // `packets` is only looked at to explain a timeout.
  SwapPacer(const PacketQueue& packets, Clock& clock,
            Clock::Duration patience = std::chrono::seconds(1))
      : packets_(packets), clock_(clock), patience_(patience) {}

  // The game's thread.
  void NoteGuestSwap(uint64_t frame);
  // The command processor's thread. Waits for the oldest noted frame, if there is one.
  void WaitForGuestSwap();

  // The render thread.
  void AwaitingPacket();
  void Recording(uint64_t frame);
  void Recorded();

  // Nobody waits from now on. Any thread.
  void Stop();

 private:
  enum class RenderState : uint32_t { kWaiting, kRecording, kRecorded };

  struct Progress {
    uint64_t last_noted = 0;
    uint64_t recording_frame = 0;
    uint64_t recorded_through = 0;  // One past the newest recorded frame.
    RenderState state = RenderState::kWaiting;
  };

  struct Period {
    uint32_t swaps = 0;
    uint32_t timeouts = 0;
    Tally wait_ms;
  };

  void CountTimeout(uint64_t frame, const Progress& progress);
  void CountSwap(uint64_t frame);

  const PacketQueue& packets_;
  Clock& clock_;
  const Clock::Duration patience_;

  std::mutex mutex_;
  std::condition_variable recorded_;
  std::deque<uint64_t> noted_;
  Progress progress_;
  bool stopped_ = false;

  // The command processor's own.
  Period period_;
  uint32_t reported_timeouts_ = 0;
};

}  // namespace sarn::native
