#pragma once

#include <chrono>
#include <cstdint>
#include <set>

namespace sarn::native {

// Counters of one executed frame.
struct FrameStats {
  uint32_t draws = 0;
  uint32_t skipped = 0;
  uint32_t new_pipelines = 0;
  uint32_t texture_uploads = 0;
  uint32_t read_after_rewrite = 0;
  double shader_miss_ms = 0;
  double pipeline_miss_ms = 0;
  double texture_miss_ms = 0;
  double resolve_ms = 0;
};

inline constexpr uint32_t kStatisticsPeriod = 300;

// A sum over the statistics period as an average.
template <typename Number>
constexpr double PerFrame(Number sum) {
  return static_cast<double>(sum) / kStatisticsPeriod;
}

template <typename Number>
constexpr double Mebibytes(Number bytes) {
  return static_cast<double>(bytes) / (1 << 20);
}

// Sums over kStatisticsPeriod frames. Components add to them; the backend logs and zeroes them.
struct PeriodStats {
  struct DataCheck {
    uint64_t hashed = 0;
    uint64_t changed = 0;
    uint64_t changed_but_copied = 0;
    uint64_t copied = 0;
    std::set<uint64_t> pixel_shaders;  // Of changed draws without a copy; a few at most.
  } data_check;

  // Measured on one frame in eight and scaled up.
  struct RecordTimes {
    double setup = 0;
    double constants = 0;
    double textures = 0;
    double streams = 0;
    double pipeline = 0;
    double bind_and_draw = 0;
  } record_ms;

  struct Volume {
    uint64_t bytes = 0;
    uint64_t count = 0;

    void Add(uint64_t more_bytes) {
      bytes += more_bytes;
      ++count;
    }
  };
  struct Converted {
    Volume rect_lists;
    Volume inline_streams;
    Volume snapshots;
    Volume rebuilt_buffers;
  } converted;

  struct Rects {
    uint64_t cached = 0;
    uint64_t expanded = 0;
  } rects;

  struct Resolves {
    uint64_t in_pass = 0;
    uint64_t in_pass_restarts = 0;
    uint64_t compute = 0;
  } resolves;

  struct Textures {
    uint64_t lookups = 0;
    uint64_t reused_blocks = 0;
    uint64_t memo_hits = 0;
    uint64_t sampled_checks = 0;
    double sampled_ms = 0;
    uint64_t full_checks = 0;
    uint64_t full_bytes = 0;
    double full_ms = 0;
  } textures;

  struct PreHash {
    uint64_t used = 0;
    uint64_t not_ready = 0;
    uint64_t not_listed = 0;
    double start_ms = 0;
    bool took_part = false;
  } pre_hash;

  struct WriteWatch {
    uint64_t clean_textures = 0;
    uint64_t clean_buffers = 0;
    uint64_t missed_changes = 0;         // Changed although clean, and no write was pending.
    uint64_t written_after_harvest = 0;  // Changed although clean, with a write pending.
  } write_watch;
};

// Adds the milliseconds of its own lifetime to a total.
class ScopedTimer {
 public:
  explicit ScopedTimer(double& total_ms) : total_ms_(total_ms) {}
  ScopedTimer(const ScopedTimer&) = delete;
  ScopedTimer& operator=(const ScopedTimer&) = delete;
  ~ScopedTimer() {
    total_ms_ +=
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start_)
            .count();
  }

 private:
  double& total_ms_;
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

}  // namespace sarn::native
