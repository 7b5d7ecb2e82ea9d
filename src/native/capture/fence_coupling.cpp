#include "native/capture/fence_coupling.h"

#include <algorithm>
#include <limits>

#include "base/log.h"
#include "native/capture/cvars.h"
#include "native/capture/statistics_period.h"

namespace sarn::native {
namespace {

using namespace std::chrono_literals;

// The renderer does not announce single draws, nor that it has begun a frame.
constexpr Clock::Duration kDrawPollInterval = 50us;
constexpr Clock::Duration kFrameStartPollInterval = 1ms;

bool IsReached(uint32_t fence, uint32_t value) { return static_cast<int32_t>(value - fence) >= 0; }

}  // namespace

void FenceCoupling::FenceReached(uint32_t value, const PhysicalMemory& memory) {
  Lock lock(mutex_);
  DrainIncoming();
  std::optional<uint64_t> too_late;  // The frame being recorded, once a wait for it ran out.
  while (HasPending() && IsReached(pending_[next_pending_].fence, value)) {
    // By value: the queue changes while the lock is released.
    const PendingCopy copy = pending_[next_pending_];
    if (copy.frame == too_late) {
      ++next_pending_;
      continue;
    }
    bool safe = Settled(copy);
    if (!safe) {
      const WaitFor what = ChooseWait(copy);
      safe = what != WaitFor::kNothing && WaitForRenderer(lock, copy, what);
      // Finishing or dropping the frame has taken its entries off the queue. Asked of the queue,
      // not of Settled(): a dropped frame is forgotten once the queue has passed its copies.
      if (!IsNext(copy)) continue;
    }
    if (!safe) {
      // Too late for a copy to reach the packet: the fence goes through without one for this
      // frame's draws. Stopping here would leave the later frames' draws behind it uncopied while
      // their fence passes too, and have every later fence wait on this frame again.
      if (recording_ == copy.frame) {
        too_late = copy.frame;
      } else {
        Copy(copy, memory);
      }
    }
    ++next_pending_;
  }
}

bool FenceCoupling::DrawRecorded(const PendingCopy& copy) const {
  return recording_ == copy.frame && recorded_draws_.load(std::memory_order_acquire) > copy.draw;
}

FenceCoupling::WaitFor FenceCoupling::ChooseWait(const PendingCopy& copy) const {
  const bool being_recorded = recording_ == copy.frame;
  if (!SARN_GET(sarn_native_fence_wait)) return being_recorded ? WaitFor::kDraw : WaitFor::kNothing;
  const bool handed_over = copy.frame < guest_frame_.load();
  if (handed_over && SARN_GET(sarn_native_fence_wait_draw)) return WaitFor::kDraw;
  return handed_over || being_recorded ? WaitFor::kFrame : WaitFor::kNothing;
}

bool FenceCoupling::IsNext(const PendingCopy& copy) const {
  if (!HasPending()) return false;
  const PendingCopy& next = pending_[next_pending_];
  return next.frame == copy.frame && next.draw == copy.draw && next.fence == copy.fence;
}

bool FenceCoupling::WaitForRenderer(Lock& lock, const PendingCopy& copy, WaitFor what) {
  const auto done = [&] {
    return !IsNext(copy) || Settled(copy) || (what == WaitFor::kDraw && DrawRecorded(copy));
  };
  if (done()) return true;

  ++stats_.waits;
  const Clock::TimePoint start = clock_.Now();
  const auto deadline = start + std::chrono::milliseconds(SARN_GET(sarn_native_fence_wait_ms));
  for (Clock::TimePoint now = start; now < deadline && !done(); now = clock_.Now()) {
    Clock::Duration step = deadline - now;
    if (what == WaitFor::kDraw) {
      step = std::min(step, recording_ == copy.frame ? kDrawPollInterval : kFrameStartPollInterval);
    }
    AwaitNews(lock, step);
    // The game may have dropped the frame meanwhile.
    DrainIncoming();
  }
  stats_.wait_ms += Milliseconds(clock_.Now() - start);
  if (done()) return true;
  ++stats_.timeouts;
  return false;
}

void FenceCoupling::Copy(const PendingCopy& copy, const PhysicalMemory& memory) {
  if (const std::optional<uint32_t> bytes = copies_.Copy(copy, memory)) {
    ++stats_.draws;
    stats_.bytes += *bytes;
  }
}

void FenceCoupling::AwaitNews(Lock& lock, Clock::Duration step) {
  std::unique_lock incoming(incoming_mutex_);
  // A drop that came after the caller looked at the queue waits here to be drained.
  if (!incoming_drops_.empty()) return;
  lock.unlock();
  news_.wait_for(incoming, step);
  incoming.unlock();
  lock.lock();
}

void FenceCoupling::DropFrame(uint64_t frame) {
  std::lock_guard lock(incoming_mutex_);
  // Spilled copies of the frame wait for nobody; without a command processor to take them they
  // would pile up. Those of earlier frames have gone at their own drop, or are still wanted.
  while (!incoming_.empty() && incoming_.back().frame == frame) incoming_.pop_back();
  // Without a renderer every frame is dropped: a run of them is one entry.
  if (!incoming_drops_.empty() && incoming_drops_.back().end == frame) {
    ++incoming_drops_.back().end;
  } else {
    incoming_drops_.push_back({frame, frame + 1});
  }
  // The command processor may be waiting for this very frame; it looks again when woken.
  news_.notify_all();
}

bool FenceCoupling::FrameDropped(const PendingCopy& copy) const {
  return !dropped_.empty() && std::ranges::binary_search(dropped_, copy.frame);
}

void FenceCoupling::Spill(const PendingCopy& copy) {
  std::lock_guard lock(incoming_mutex_);
  incoming_.push_back(copy);
  spilling_.store(true, std::memory_order_relaxed);
}

void FenceCoupling::DrainIncoming() {
  // Shifting only when most entries are spent keeps the cost per entry constant.
  if (2 * next_pending_ >= pending_.size()) {
    pending_.erase(pending_.begin(), pending_.begin() + next_pending_);
    next_pending_ = 0;
  }
  {
    // While the game spills, the ring stands still.
    std::lock_guard lock(incoming_mutex_);
    const uint64_t head = ring_head_.load(std::memory_order_acquire);
    uint64_t slot = ring_tail_.load(std::memory_order_relaxed);
    // In frame order: once the newest is recorded, so is every other.
    if (slot != head && FrameRecorded(ring_[(head - 1) % kRingSlots])) slot = head;
    for (; slot != head; ++slot) {
      const PendingCopy& copy = ring_[slot % kRingSlots];
      if (!FrameRecorded(copy)) pending_.push_back(copy);
    }
    ring_tail_.store(head, std::memory_order_release);
    incoming_.swap(incoming_spare_);
    spilling_.store(false, std::memory_order_relaxed);
    incoming_drops_.swap(drops_spare_);
  }
  pending_.insert(pending_.end(), incoming_spare_.begin(), incoming_spare_.end());
  incoming_spare_.clear();
  // A frame's copies were queued before its drop, so none of them can come later.
  for (const DroppedFrames& dropped : drops_spare_) {
    for (uint64_t frame = dropped.first; frame < dropped.end; ++frame) Drop(frame);
  }
  drops_spare_.clear();
  SkipSettled();
}

void FenceCoupling::Drop(uint64_t frame) {
  copies_.Release(frame);
  if (frame >= recorded_frames_) dropped_.insert(std::ranges::upper_bound(dropped_, frame), frame);
  // Without a renderer every frame is dropped, and the period's figures still belong in the log.
  if (frame % kCaptureReportFrames == 0) LogStatistics();
}

void FenceCoupling::SkipSettled() {
  while (HasPending() && Settled(pending_[next_pending_])) ++next_pending_;
  // Behind the oldest pending copy, no copy of a dropped frame is left.
  const uint64_t oldest =
      HasPending() ? pending_[next_pending_].frame : std::numeric_limits<uint64_t>::max();
  std::erase_if(dropped_, [oldest](uint64_t frame) { return frame < oldest; });
}

void FenceCoupling::ApplyFenceCopies(FramePacket& packet) {
  Lock lock(mutex_);
  recording_ = packet.frame;
  DrawsRecorded(0);
  copies_.Install(packet);
}

void FenceCoupling::FenceCopiesRecorded(uint64_t frame) {
  {
    Lock lock(mutex_);
    if (recording_ <= frame) recording_.reset();
    recorded_frames_ = std::max(recorded_frames_, frame + 1);
    DrainIncoming();
    copies_.ReleaseThrough(frame);
    if (frame % kCaptureReportFrames == 0) LogStatistics();
  }
  const std::lock_guard incoming(incoming_mutex_);
  news_.notify_all();
}

void FenceCoupling::LogStatistics() {
  const ArenaGrowth growth = TakeArenaGrowth();
  SARN_LOG_INFO(
      "[native] fence copies per 300 frames: {} draws ({} KB), GPU waited for the renderer {} "
      "times ({:.1f} ms, {} timeouts), {} queued; packet arenas grew {} times ({} MB moved)",
      stats_.draws, stats_.bytes / 1024, stats_.waits, stats_.wait_ms, stats_.timeouts,
      pending_.size() - next_pending_, growth.grows, growth.moved_bytes / (1024 * 1024));
  stats_ = {};
}

}  // namespace sarn::native
