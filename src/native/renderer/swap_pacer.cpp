/*
 * Pairs the guest swaps noted on one thread with the frames recorded on another, so that a third
 * can be held until the renderer has caught up. The queue, the progress and the stop flag are
 * shared under the mutex. The period's statistics and the count of reported timeouts belong to the
 * waiting thread and need no lock.
 */
#include "native/renderer/swap_pacer.h"

#include "base/log.h"

namespace sarn::native {
namespace {

constexpr uint32_t kSwapsPerReport = 600;
constexpr uint32_t kMaxTimeoutReports = 20;

}  // namespace

void SwapPacer::NoteGuestSwap(uint64_t frame) {
  const std::lock_guard lock(mutex_);
  noted_.push_back(frame);
  progress_.last_noted = frame;
  // Past kMaxNoted the oldest goes, so that swaps nobody waits for cannot grow the queue without
  // bound.
  if (noted_.size() > kMaxNoted) noted_.pop_front();
}

void SwapPacer::WaitForGuestSwap() {
  std::unique_lock lock(mutex_);
  if (noted_.empty()) return;
  const uint64_t frame = noted_.front();
  noted_.pop_front();
  if (stopped_) return;
  // recorded_through is one past the newest frame, so frame 5 is released once it reaches 6.
  const auto released = [&] { return stopped_ || progress_.recorded_through > frame; };
  bool in_time = true;
  if (!released()) {
    const Clock::TimePoint start = clock_.Now();
    // False when patience_ runs out with the frame still unrecorded; the swap then goes ahead
    // regardless.
    in_time = recorded_.wait_for(lock, patience_, released);
    // Swaps that find their frame already recorded add no sample, so the average is over real
    // waits.
    period_.wait_ms.Add(Milliseconds(clock_.Now() - start));
  }
  // Copied under the lock, so that the logging below does not hold up the other threads.
  const Progress progress = progress_;
  lock.unlock();
  if (!in_time) CountTimeout(frame, progress);
  CountSwap(frame);
}

void SwapPacer::CountTimeout(uint64_t frame, const Progress& progress) {
  ++period_.timeouts;
  if (reported_timeouts_ == kMaxTimeoutReports) return;
  ++reported_timeouts_;
  SARN_LOG_INFO(
      "[native] swap wait timed out: waiting for guest frame {}, recorded through {}, last noted "
      "{}, {} queued, renderer state {} on frame {}",
      frame, progress.recorded_through, progress.last_noted, packets_.queued(),
      static_cast<uint32_t>(progress.state), progress.recording_frame);
}

void SwapPacer::CountSwap(uint64_t frame) {
  if (++period_.swaps < kSwapsPerReport) return;
  SARN_LOG_INFO(
      "[native] command processor waited for the renderer at {} of 600 swaps (avg {:.2f} max "
      "{:.2f} ms, {} timeouts), guest frame {}",
      period_.wait_ms.count(), period_.wait_ms.average(), period_.wait_ms.max(), period_.timeouts,
      frame);
  period_ = {};
}

void SwapPacer::AwaitingPacket() {
  const std::lock_guard lock(mutex_);
  progress_.state = RenderState::kWaiting;
}

void SwapPacer::Recording(uint64_t frame) {
  const std::lock_guard lock(mutex_);
  progress_.state = RenderState::kRecording;
  progress_.recording_frame = frame;
}

void SwapPacer::Recorded() {
  {
    const std::lock_guard lock(mutex_);
    progress_.state = RenderState::kRecorded;
    progress_.recorded_through = progress_.recording_frame + 1;
  }
  recorded_.notify_all();
}

void SwapPacer::Stop() {
  const std::lock_guard lock(mutex_);
  stopped_ = true;
  recorded_.notify_all();
}

}  // namespace sarn::native
