#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "base/clock.h"
#include "base/guest_memory.h"
#include "native/capture/fence_copies.h"

namespace sarn::native {

// Once the GPU has passed a fence the game may reuse the buffers of the draws before it, while the
// renderer reads them a frame or two later. So before a fence is let through, each of those draws
// has either been recorded by the renderer, waited for within a time limit, or had its geometry
// copied.
//
// Locks nest as mutex_, then incoming_mutex_. The game takes only the second, and only to drop a
// frame or when the copies it queued fill the ring, so it never waits for the command processor or
// the renderer: what it reports is settled by whichever of those two next takes mutex_. A frame
// that nothing will record holds no memory beyond the ring, even when neither ever comes.
class FenceCoupling {
 public:
  // `guest_frame` is the number of the frame that the game is still drawing.
  FenceCoupling(const std::atomic<uint64_t>& guest_frame, Clock& clock)
      : guest_frame_(guest_frame), clock_(clock) {}

  // The game's Direct3D thread. Takes no lock while the ring has room: a copy is there for the
  // command processor from the moment this returns.
  void Queue(uint64_t frame, uint32_t draw, uint32_t fence, const DrawGeometry& geometry,
             uint32_t unread_streams = 0) {
    const uint64_t head = ring_head_.load(std::memory_order_relaxed);
    if (!spilling_.load(std::memory_order_relaxed) &&
        head - ring_tail_.load(std::memory_order_acquire) < kRingSlots) {
      PendingCopy& slot = ring_[head % kRingSlots];
      slot.frame = frame;
      slot.draw = draw;
      slot.fence = fence;
      slot.geometry = geometry;
      slot.unread_streams = unread_streams;
      ring_head_.store(head + 1, std::memory_order_release);
    } else {
      Spill({frame, draw, fence, geometry, unread_streams});
    }
  }
  // The game's Direct3D thread, after the frame's last Queue(), in frame order: its packet will
  // never be recorded. Frames before it keep their copies and their claim on the renderer.
  void DropFrame(uint64_t frame);

  // The command processor's thread: makes the draws up to this fence value safe.
  void FenceReached(uint32_t value, const PhysicalMemory& memory);

  // See CaptureFeedback.
  void ApplyFenceCopies(FramePacket& packet);
  void DrawsRecorded(uint32_t count) { recorded_draws_.store(count, std::memory_order_release); }
  void FenceCopiesRecorded(uint64_t frame);

 private:
  using Lock = std::unique_lock<std::mutex>;
  enum class WaitFor { kNothing, kDraw, kFrame };
  // Frames [first, end), dropped one after another.
  struct DroppedFrames {
    uint64_t first;
    uint64_t end;
  };
  struct Statistics {
    uint64_t draws = 0;
    uint64_t bytes = 0;
    uint64_t waits = 0;
    uint64_t timeouts = 0;
    double wait_ms = 0;
  };

  // A frame or two of draws. Once it is full, copies go to incoming_ until the next drain, so that
  // they stay in capture order.
  static constexpr uint64_t kRingSlots = 8192;

  void Spill(const PendingCopy& copy);
  void DrainIncoming();
  // Sleeps with mutex_ released until a frame is recorded or dropped, or for at most `step`.
  void AwaitNews(Lock& lock, Clock::Duration step);
  void Drop(uint64_t frame);
  bool HasPending() const { return next_pending_ < pending_.size(); }
  bool FrameRecorded(const PendingCopy& copy) const { return copy.frame < recorded_frames_; }
  bool FrameDropped(const PendingCopy& copy) const;
  // Needs neither a copy nor a wait any more.
  bool Settled(const PendingCopy& copy) const { return FrameRecorded(copy) || FrameDropped(copy); }
  // Whether the copy is still the first pending one.
  bool IsNext(const PendingCopy& copy) const;
  void SkipSettled();
  bool DrawRecorded(const PendingCopy& copy) const;
  WaitFor ChooseWait(const PendingCopy& copy) const;
  bool WaitForRenderer(Lock& lock, const PendingCopy& copy, WaitFor what);
  void Copy(const PendingCopy& copy, const PhysicalMemory& memory);
  void LogStatistics();

  const std::atomic<uint64_t>& guest_frame_;
  Clock& clock_;

  // Written by the game alone; read under mutex_.
  std::unique_ptr<PendingCopy[]> ring_ = std::make_unique<PendingCopy[]>(kRingSlots);
  std::atomic<uint64_t> ring_head_ = 0;
  std::atomic<uint64_t> ring_tail_ = 0;
  std::atomic<bool> spilling_ = false;

  std::mutex incoming_mutex_;
  std::vector<PendingCopy> incoming_;  // After what the ring holds.
  std::vector<DroppedFrames> incoming_drops_;
  // Notified under incoming_mutex_, so that the news cannot slip in between the command
  // processor's last look and its wait.
  std::condition_variable news_;

  std::mutex mutex_;
  std::vector<PendingCopy> incoming_spare_;
  std::vector<DroppedFrames> drops_spare_;
  // In capture order from next_pending_ on. Unlike a deque it stops allocating.
  std::vector<PendingCopy> pending_;
  size_t next_pending_ = 0;
  // Ascending; only frames that may still have pending copies.
  std::vector<uint64_t> dropped_;
  FenceCopies copies_;
  std::optional<uint64_t> recording_;
  uint64_t recorded_frames_ = 0;
  std::atomic<uint32_t> recorded_draws_ = 0;
  Statistics stats_;
};

}  // namespace sarn::native
