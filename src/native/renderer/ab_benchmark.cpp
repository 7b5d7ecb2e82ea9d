/*
 * Alternates a cvar between two values in turns of 60 frames and averages the timings of each
 * side. BeginFrame picks the side and EndFrame adds to it, so they must be called in pairs. A
 * changed setting text starts everything afresh.
 */
#include "native/renderer/ab_benchmark.h"

#include <quor/cvar.h>

#include "base/log.h"

namespace sarn::native {
namespace {

constexpr uint64_t kFramesPerTurn = 60;
constexpr uint64_t kSettlingFrames = 8;
// A multiple of two turns, so each report covers ten turns of either value.
constexpr uint64_t kFramesPerReport = 1200;

}  // namespace

void AbBenchmark::Restart(const std::string& setting) {
  // Must come before the reset, which forgets the name and value A.
  if (!name_.empty()) quor::cvar::SetFlagByName(name_, values_[0]);
  *this = {};
  setting_ = setting;
  const size_t equals = setting.find('=');
  const size_t bar = setting.find('|');
  // Without an equals sign, npos is greater than bar, so this rejects that too.
  if (bar == std::string::npos || equals > bar) return;
  name_ = setting.substr(0, equals);
  values_ = {setting.substr(equals + 1, bar - equals - 1), setting.substr(bar + 1)};
  SARN_LOG_INFO("[native] A/B {}: {} | {}", name_, values_[0], values_[1]);
}

void AbBenchmark::BeginFrame(const std::string& setting) {
  if (setting != setting_) Restart(setting);
  side_.reset();
  if (name_.empty()) return;
  const uint32_t side = frames_ / kFramesPerTurn % 2;
  const uint64_t into_turn = frames_++ % kFramesPerTurn;
  if (into_turn == 0) quor::cvar::SetFlagByName(name_, values_[side]);
  // Frame 65 is 5 frames into B's turn and goes unmeasured; frame 68 is B's first measured one.
  if (into_turn >= kSettlingFrames) side_ = side;
}

void AbBenchmark::EndFrame(Clock::TimePoint now, double record_ms) {
  if (side_) {
    sides_[*side_].frame_ms.Add(Milliseconds(now - last_frame_end_));
    sides_[*side_].record_ms.Add(record_ms);
  }
  last_frame_end_ = now;
  if (name_.empty() || frames_ % kFramesPerReport != 0) return;
  SARN_LOG_INFO("[native] A/B {} = {}: {} | = {}: {}", name_, values_[0], sides_[0].Summary(),
                values_[1], sides_[1].Summary());
  sides_ = {};
}

void AbBenchmark::AddGpuTime(AbSide side, double ms) {
  if (side) sides_[*side].gpu_ms.Add(ms);
}

std::string AbBenchmark::Side::Summary() const {
  return fmt::format("{:.1f} fps (frame {:.2f} ms, record {:.2f}, GPU {:.2f})",
                     1000 / frame_ms.average(), frame_ms.average(), record_ms.average(),
                     gpu_ms.average());
}

}  // namespace sarn::native
