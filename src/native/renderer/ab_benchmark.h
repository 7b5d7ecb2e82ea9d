#pragma once

#include <array>
#include <optional>
#include <string>

#include "base/clock.h"
#include "native/renderer/tally.h"

namespace sarn::native {

// 0 for value A, 1 for value B; empty for a frame that is not measured.
using AbSide = std::optional<uint32_t>;

// Compares two values of a cvar while the game runs, by switching between them and timing the
// frames that have settled. Render thread only.
class AbBenchmark {
 public:
  // `setting` is "name=a|b". Any other text ends the benchmark and leaves the cvar at value A.
  void BeginFrame(const std::string& setting);
  AbSide side() const { return side_; }
  void EndFrame(Clock::TimePoint now, double record_ms);
  // Arrives when the frame is retired, and so after later frames have begun.
  void AddGpuTime(AbSide side, double ms);

 private:
  struct Side {
    Tally frame_ms;
    Tally record_ms;
    Tally gpu_ms;

    std::string Summary() const;
  };

  void Restart(const std::string& setting);

  std::string setting_;
  std::string name_;  // Empty: no benchmark runs.
  std::array<std::string, 2> values_;
  std::array<Side, 2> sides_;
  AbSide side_;
  uint64_t frames_ = 0;
  Clock::TimePoint last_frame_end_;
};

}  // namespace sarn::native
