/*
 * Gathers timings into period_ and turns them into log lines. AddFrame, AddIdle and AddGpuSpan
 * feed the period, and Report swaps it for an empty one. The ends of the last frame and the last
 * GPU span are kept outside it, so an interval that crosses a report is still measured whole.
 */
#include "native/renderer/frame_statistics.h"

#include <fmt/format.h>

#include <cmath>
#include <string>
#include <utility>

#include "base/log.h"
#include "render_interface/switches.h"

namespace sarn::native {
namespace {

constexpr double kHitchMs = 50;

// Nothing when the two are out of order or a second or more apart.
std::optional<double> PlausibleMs(uint64_t from_ns, uint64_t to_ns) {
  // The unsigned difference wraps when to_ns is the smaller, so the order is tested before the
  // span is used. From 5,000,000 to 21,000,000 ns gives 16 ms; equal stamps or exactly one second
  // give nothing.
  const std::chrono::nanoseconds span(to_ns - from_ns);
  if (to_ns <= from_ns || span.count() < 0 || span >= std::chrono::seconds(1)) return std::nullopt;
  return Milliseconds(span);
}

}  // namespace

void FrameStatistics::AddFrame(uint64_t guest_frame, Clock::TimePoint end, const FrameTimes& times,
                               const std::optional<FrameStats>& backend) {
  period_.record_ms.Add(times.record);
  period_.slot_wait_ms.Add(times.slot_wait);
  period_.record_thread_wait_ms.Add(times.record_thread_wait);
  period_.acquire_ms.Add(times.acquire);
  period_.present_wait_ms.Add(times.present_wait);
  period_.submit_ms.Add(times.submit);

  // The first frame is measured against itself, which gives 0 ms and no hitch. The new end is
  // stored before the early return, so quick frames move it too.
  const double interval_ms = Milliseconds(end - std::exchange(last_frame_end_, end).value_or(end));
  if (interval_ms <= kHitchMs || !backend) return;
  SARN_LOG_INFO(
      "[native] hitch {:.1f} ms at guest frame {}: record {:.1f} ms, wait {:.1f} ms, {} new "
      "pipelines, {} textures, {} draws (misses: shaders {:.1f} pipelines {:.1f} textures {:.1f} "
      "ms; resolves {:.1f} ms)",
      interval_ms, guest_frame, times.record, times.slot_wait, backend->new_pipelines,
      backend->texture_uploads, backend->draws, backend->shader_miss_ms, backend->pipeline_miss_ms,
      backend->texture_miss_ms, backend->resolve_ms);
}

std::optional<double> FrameStatistics::AddGpuSpan(GpuSpan span) {
  const std::optional<double> busy_ms = PlausibleMs(span.start, span.end);
  if (!busy_ms) return std::nullopt;
  period_.gpu_ms.Add(*busy_ms);
  // A GPU that ended at 10 ms and starts again at 12 ms adds 2 ms; an overlap or a gap of a second
  // or more adds none. Zero stands for no earlier span.
  if (last_gpu_end_ != 0) period_.gpu_idle_ms += PlausibleMs(last_gpu_end_, span.start).value_or(0);
  last_gpu_end_ = span.end;
  return busy_ms;
}

void FrameStatistics::Report(const Totals& totals) {
  const Period period = std::exchange(period_, {});
  // record_ms gets one entry per AddFrame, so shares taken through it are per frame. GPU idle is
  // shared through gpu_ms instead, which has entries only for plausible spans.
  const auto per_frame = [&](double total) { return period.record_ms.Share(total); };
  // Reads and zeroes in one atomic step, so a count made meanwhile on another thread falls into
  // the next period.
  const auto take = [&](std::atomic<uint32_t>& counter) { return per_frame(counter.exchange(0)); };
  SARN_LOG_INFO(
      "[native] presented {} frames (guest frame {}, dropped {}): record avg {:.2f} max {:.2f} ms, "
      "wait for slot avg {:.2f} max {:.2f} ms",
      totals.packets, totals.guest_frame, totals.dropped, period.record_ms.average(),
      period.record_ms.max(), period.slot_wait_ms.average(), period.slot_wait_ms.max());
  if (totals.record_thread_busy_ms) {
    SARN_LOG_INFO(
        "[native]   record thread: replay busy {:.2f} ms per frame, render thread waited {:.2f} ms "
        "for it",
        per_frame(*totals.record_thread_busy_ms), period.record_thread_wait_ms.average());
  }
  const std::string gpu =
      gpu_timed_ ? fmt::format("GPU frame {:.2f} ms, idle before {:.2f} ms",
                               period.gpu_ms.average(), period.gpu_ms.Share(period.gpu_idle_ms))
                 : std::string("GPU not timed (the queue has no timestamps)");
  SARN_LOG_INFO(
      "[native]   avg acquire {:.2f} submit {:.2f} present {:.2f} idle {:.2f} ms; per frame {:.0f} "
      "render passes ({:.0f} load clears; not: {:.0f} in a pass, {:.0f} partial), {:.0f} barriers; "
      "submit thread busy {:.2f} ms; {}",
      period.acquire_ms.average(), period.submit_ms.average(), period.present_wait_ms.average(),
      per_frame(period.idle_ms), take(rhi::g_statRenderPasses), take(rhi::g_statLoadClears),
      take(rhi::g_statClearsInPass), take(rhi::g_statClearsPartial), take(rhi::g_statBarriers),
      per_frame(totals.submitter_busy_ms), gpu);
}

uint32_t FrameRateMeter::CountFrame(Clock::TimePoint now) {
  ++frames_;
  if (const double seconds = Seconds(now - since_); seconds >= 1) {
    // Divides by the time that really passed: 90 frames in 1.5 s give 60. The rate stays 0 until
    // the first second is over.
    rate_ = static_cast<uint32_t>(std::lround(std::exchange(frames_, 0) / seconds));
    since_ = now;
  }
  return rate_;
}

}  // namespace sarn::native
