/*
 * Measures the GPU time between successive timestamps and sums it by label. StartFrame() selects
 * the slot's stamps, PassStamp() adds to them, FinishFrame() completes the pool, and Collect()
 * later reads it and logs the totals once per statistics period of timed frames. A label has the
 * same index as its query, and a slot with labels still has results to be collected.
 */
#include "native/backend/frame/pass_timer.h"

#include <fmt/format.h>

#include <algorithm>
#include <utility>

#include "base/log.h"
#include "native/backend/frame/cvars.h"
#include "native/backend/frame/statistics.h"

namespace sarn::native {
namespace {

constexpr uint32_t kQueries = 1024;
constexpr uint64_t kLongestPlausibleNs = 1'000'000'000;
constexpr size_t kLoggedLabels = 30;

}  // namespace

void PassTimer::PassStamp(rhi::RenderCommandList& list, std::string_view label) {
  // Does nothing outside a timed frame. Labels end at 1023, so an index always stays inside the
  // pool.
  if (!timed_ || timed_->labels.size() >= kQueries - 1) return;
  list.writeTimestamp(timed_->pool.get(), static_cast<uint32_t>(timed_->labels.size()));
  timed_->labels.emplace_back(label);
}

void PassTimer::StartFrame(rhi::RenderCommandList& list, uint32_t slot) {
  Stamps& stamps = slots_[slot];
  // Resetting the pool while labels remain would destroy results that Collect() has yet to read.
  if (!SARN_GET(sarn_native_pass_gpu_times) || !stamps.labels.empty()) return;
  if (!device_.getCapabilities().timestamps) {
    // The flag keeps this message from repeating every frame.
    if (!std::exchange(told_untimed_, true)) {
      SARN_LOG_INFO("[native] GPU by pass kind: not timed, the queue has no timestamps");
    }
    return;
  }
  if (!stamps.pool) stamps.pool = device_.createQueryPool(kQueries);
  if (!rhi::IsValid(stamps.pool.get())) return;
  timed_ = &stamps;
  list.resetQueryPool(stamps.pool.get(), 0, kQueries);
  PassStamp(list, "frame start");
}

void PassTimer::FinishFrame(rhi::RenderCommandList& list) {
  if (!timed_) return;
  PassStamp(list, "end");
  // A pool is read whole, and only once every query of it holds a value.
  for (auto query = static_cast<uint32_t>(timed_->labels.size()); query < kQueries; ++query) {
    list.writeTimestamp(timed_->pool.get(), query);
  }
  timed_ = nullptr;
}

void PassTimer::Collect(uint32_t slot) {
  Stamps& stamps = slots_[slot];
  if (stamps.labels.empty()) return;
  stamps.pool->queryResults();
  const uint64_t* times = stamps.pool->getResults();
  // A stamp marks where its label begins, so the time up to stamp i belongs to label i - 1. Stamps
  // at 0, 2 and 5 ms give label 0 2 ms and label 1 3 ms.
  for (size_t i = 1; i < stamps.labels.size(); ++i) {
    // The values are unsigned, so a stamp below its predecessor would yield an enormous
    // difference; such pairs are left out, as are gaps above one second.
    if (times[i] < times[i - 1] || times[i] - times[i - 1] > kLongestPlausibleNs) continue;
    Total& total = totals_[stamps.labels[i - 1]];
    total.milliseconds += static_cast<double>(times[i] - times[i - 1]) / 1e6;
    ++total.passes;
  }
  stamps.labels.clear();

  if (++timed_frames_ < kStatisticsPeriod) return;
  LogTotals();
  totals_.clear();
  timed_frames_ = 0;
}

void PassTimer::LogTotals() const {
  std::vector<std::pair<double, std::string>> lines;
  double sum = 0;
  for (const auto& [label, total] : totals_) {
    lines.emplace_back(total.milliseconds,
                       fmt::format("{} ({:.1f} passes)", label, PerFrame(total.passes)));
    sum += total.milliseconds;
  }
  std::ranges::sort(lines, std::greater());
  // Without the minimum, resize() would pad a shorter list with empty lines. The sum was taken
  // before the cut and covers every label.
  lines.resize(std::min(lines.size(), kLoggedLabels));
  SARN_LOG_INFO("[native] GPU by pass kind, ms per frame over 300 frames (total {:.2f}):",
                PerFrame(sum));
  for (const auto& [milliseconds, label] : lines) {
    SARN_LOG_INFO("[native]   GPUPASS {:6.2f} ms  {}", PerFrame(milliseconds), label);
  }
}

}  // namespace sarn::native
