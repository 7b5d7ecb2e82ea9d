/*
 * Turns the sums of a statistics period into log lines, mostly averages per frame made with
 * PerFrame(), which divides by the 300 frames of kStatisticsPeriod. The three public functions
 * read the sums and leave them as they are, so they have to run before the sums are zeroed for the
 * next period. The write watch keeps its page count outside PeriodStats, and LogCacheStatistics()
 * fetches it through LogWriteWatch().
 */
#include "native/backend/frame/period_log.h"

#include <fmt/format.h>

#include <string>

#include "base/log.h"
#include "native/backend/frame/cvars.h"
#include "native/backend/watch/write_watch.h"

namespace sarn::native {
namespace {

// 614400 bytes over the period are 2048 per frame, which gives 2 KB.
double KbPerFrame(const PeriodStats::Volume& volume) { return PerFrame(volume.bytes) / 1024; }

// These are totals of the period, not averages. Nothing is logged when no draw was hashed.
void LogDataCheck(const PeriodStats::DataCheck& check) {
  if (check.hashed == 0) return;
  std::string shaders;
  // Each hash brings its own leading space and is padded to 16 digits, so 0xAB becomes "
  // 00000000000000AB" and an empty set adds nothing to the line.
  for (const uint64_t hash : check.pixel_shaders) shaders += fmt::format(" {:016X}", hash);
  SARN_LOG_INFO(
      "[native] draw data rewritten after capture: {} of {} draws, {} of them drawn from the "
      "capture copy ({} draws copied; others ps{})",
      check.changed, check.hashed, check.changed_but_copied, check.copied, shaders);
}

void LogWriteWatch(const PeriodStats::WriteWatch& watch) {
  if (!write_watch::Enabled()) return;
  // The setting is read when the line is logged, so it decides only whether the two counters are
  // shown, not whether they were counted.
  const std::string verified =
      SARN_GET(sarn_native_write_watch_verify)
          ? fmt::format(", {} changes missed, {} written after the harvest (verify)",
                        watch.missed_changes, watch.written_after_harvest)
          : "";
  // Page faults report the writes as they happen, so there is nothing to collect.
  constexpr double kCollectionMs = 0;
  SARN_LOG_INFO(
      "[native]   write watch per frame: {:.0f} textures and {:.0f} buffers unchanged without a "
      "hash, {:.0f} pages written ({:.2f} ms to collect){}",
      PerFrame(watch.clean_textures), PerFrame(watch.clean_buffers),
      PerFrame(write_watch::TakeStats().pages), kCollectionMs, verified);
}

}  // namespace

// `last_frame_draws` and `rect_sites` are logged as they are passed; the other figures here are
// averages.
void LogDrawStatistics(const PeriodStats& period, uint32_t last_frame_draws, size_t rect_sites) {
  LogDataCheck(period.data_check);
  const PeriodStats::RecordTimes& ms = period.record_ms;
  SARN_LOG_INFO(
      "[native] record ms per frame: setup {:.2f} consts {:.2f} textures {:.2f} streams {:.2f} "
      "pipeline {:.2f} bind+draw {:.2f} (draws only; {} draws this frame)",
      PerFrame(ms.setup), PerFrame(ms.constants), PerFrame(ms.textures), PerFrame(ms.streams),
      PerFrame(ms.pipeline), PerFrame(ms.bind_and_draw), last_frame_draws);
  // The names bind by position, so they must follow the order of the members of
  // PeriodStats::Converted. All four are Volumes, and a reordering would compile and log the wrong
  // figures.
  const auto& [rect_lists, inline_streams, snapshots, rebuilt] = period.converted;
  SARN_LOG_INFO(
      "[native]   vertices converted per frame: rect lists {:.0f} KB, inline {:.0f} KB ({:.0f} "
      "draws), snapshots {:.0f} KB ({:.0f}), rebuilt buffers {:.0f} KB ({:.0f})",
      KbPerFrame(rect_lists), KbPerFrame(inline_streams), PerFrame(inline_streams.count),
      KbPerFrame(snapshots), PerFrame(snapshots.count), KbPerFrame(rebuilt),
      PerFrame(rebuilt.count));
  SARN_LOG_INFO(
      "[native]   rect lists per frame: {:.1f} from the cache, {:.1f} expanded ({} sites cached)",
      PerFrame(period.rects.cached), PerFrame(period.rects.expanded), rect_sites);
}

void LogResolveStatistics(const PeriodStats::Resolves& resolves, bool in_pass, bool compute) {
  if (in_pass) {
    SARN_LOG_INFO("[native]   in-pass resolves per frame: {:.1f} ({:.1f} began a new Vulkan pass)",
                  PerFrame(resolves.in_pass), PerFrame(resolves.in_pass_restarts));
  }
  if (compute) {
    SARN_LOG_INFO("[native]   compute resolves per frame: {:.1f}", PerFrame(resolves.compute));
  }
}

void LogCacheStatistics(const PeriodStats& period) {
  const PeriodStats::Textures& textures = period.textures;
  // The hashed bytes are averaged first and then converted: 314572800 bytes over the period are
  // 1048576 per frame, or 1.0 MB.
  SARN_LOG_INFO(
      "[native]   textures per frame: {:.0f} lookups, {:.0f} draws reused the previous block, "
      "{:.0f} sampled ({:.2f} ms), {:.0f} full hashes of {:.1f} MB ({:.2f} ms)",
      PerFrame(textures.lookups), PerFrame(textures.reused_blocks),
      PerFrame(textures.sampled_checks), PerFrame(textures.sampled_ms),
      PerFrame(textures.full_checks), Mebibytes(PerFrame(textures.full_bytes)),
      PerFrame(textures.full_ms));
  SARN_LOG_INFO("[native]   texture ms per frame: slots {:.2f}, {:.0f} slots from the memo",
                PerFrame(period.record_ms.textures), PerFrame(textures.memo_hits));
  // Without `took_part` the line is left out, as its zeros would look like a measurement.
  if (const PeriodStats::PreHash& ahead = period.pre_hash; ahead.took_part) {
    SARN_LOG_INFO(
        "[native]   hashed ahead per frame: {:.0f} used, {:.0f} not ready yet, {:.0f} not listed "
        "(hashed on the render thread), {:.2f} ms to start",
        PerFrame(ahead.used), PerFrame(ahead.not_ready), PerFrame(ahead.not_listed),
        PerFrame(ahead.start_ms));
  }
  LogWriteWatch(period.write_watch);
}

}  // namespace sarn::native
