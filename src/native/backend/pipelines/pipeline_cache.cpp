/*
 * Maps a draw's state to a host pipeline by a 64-bit key. A miss in ready_ goes on through failed_
 * and pending_ before Build() describes the pipeline, asks the warmer and at last compiles. Each
 * finished result, null or not, passes through FinishPipeline(), which files it under ready_ or
 * failed_. StartFrame() has to run before a frame's lookups, as the wait budget and the retry
 * delay rest on what it sets.
 */
#include "native/backend/pipelines/pipeline_cache.h"

#include <algorithm>

#include "base/log.h"
#include "base/paths.h"
#include "native/backend/frame/cvars.h"

namespace sarn::native {
namespace {

constexpr uint32_t kMaxTries = 3;
constexpr uint64_t kFramesBetweenTries = 60;
constexpr uint32_t kAlphaToCoverageLines = 12;
constexpr double kLongestWaitMs = 1e9;  // A longer one could overflow the clock.

// The warm-up finds its modules by the two hashes alone.
bool CanBeWarmed(const PipelineRequest& request) {
  // The tiles variant carries the hash of the shader it stands in for, so a record of it would
  // bring back the wrong module.
  return !IsFlat(request.diag_mode) && !request.pixel.tiles_variant && !request.pixel.Missing();
}

}  // namespace

// The overrides are not part of the key, so they are read once and stay fixed while ready_ holds
// pipelines made with them.
PipelineCache::PipelineCache(const PipelineContext& context)
    : context_(context),
      overrides_(PipelineOverrides::FromEnvironment()),
      warmer_(context),
      compiler_(context) {}

void PipelineCache::StartWarmup(const std::filesystem::path& file,
                                const std::filesystem::path& spirv_dir) {
  warmer_.Start(file, spirv_dir);
}

void PipelineCache::StartFrame(uint64_t frame_number, bool dumping) {
  frame_number_ = frame_number;
  dumping_ = dumping;
  waited_ms_ = 0;
}

PipelineLookup PipelineCache::Pipeline(const PipelineRequest& request, FrameStats& stats) {
  const PipelineOptions options = PipelineOptions::FromCvars();
  const uint64_t key = PipelineKey(request, options);
  if (const auto found = ready_.find(key); found != ready_.end()) [[likely]] {
    return {found->second.get()};
  }
  return Miss(key, request, options, stats);
}

PipelineLookup PipelineCache::Miss(uint64_t key, const PipelineRequest& request,
                                   PipelineOptions options, FrameStats& stats) {
  if (const auto found = failed_.find(key); found != failed_.end()) {
    const auto [tries, retry_frame] = found->second;
    // A key can be in failed_ and pending_ at once while a retry compiles; past its retry frame it
    // falls through to Collect().
    if (tries >= kMaxTries || frame_number_ < retry_frame) return {.known_failure = true};
  }
  return pending_.contains(key) ? Collect(key) : Build(key, request, options, stats);
}

PipelineLookup PipelineCache::Build(uint64_t key, const PipelineRequest& request,
                                    PipelineOptions options, FrameStats& stats) {
  const ScopedTimer timer(stats.pipeline_miss_ms);
  PipelineJob job = {
      .description =
          DescribePipeline(request, options, overrides_, context_.rectlist_gs != nullptr),
      .vertex = request.vertex.shader,
      .pixel = IsFlat(request.diag_mode) ? context_.diag_flat_ps : request.pixel.shader};
  if (job.description.state.alphaToCoverageEnabled) LogAlphaToCoverage(key, request.registers);

  if (CanBeWarmed(request)) {
    const WarmupRecord record = {key, request.vertex.hash, request.pixel.hash,
                                 SerializeDescription(job.description)};
    PipelineWarmer::Taken warmed =
        warmer_.Take(key, record.description, RemainingBudgetMs(), waited_ms_);
    if (warmed.pipeline) return FinishPipeline(key, std::move(warmed.pipeline));
    // Nothing goes into pending_ here, so the next lookup of this key comes back through Build()
    // and asks the warmer again.
    if (warmed.pending) return {};
    warmer_.Note(record);
  }

  ++stats.new_pipelines;
  if (dumping_ || !SARN_GET(sarn_native_async_pipelines)) {
    return FinishPipeline(key, CreatePipeline(context_, job.description, job.vertex, job.pixel));
  }
  pending_.emplace(key, compiler_.Enqueue(std::move(job)));
  return Collect(key);
}

PipelineLookup PipelineCache::Collect(uint64_t key) {
  PipelineCompiler::Result& result = pending_.at(key);
  {
    const std::chrono::duration<double, std::milli> budget(RemainingBudgetMs());
    const ScopedTimer timer(waited_ms_);
    // A spent budget makes this a mere poll. The entry stays in pending_ for a later draw or
    // frame.
    if (result.wait_for(budget) != std::future_status::ready) return {};
  }
  // `result` refers into the map, so the pipeline must be moved out before the erase.
  std::unique_ptr<rhi::RenderPipeline> pipeline = result.get();
  pending_.erase(key);
  return FinishPipeline(key, std::move(pipeline));
}

PipelineLookup PipelineCache::FinishPipeline(uint64_t key,
                                             std::unique_ptr<rhi::RenderPipeline> pipeline) {
  if (pipeline) {
    failed_.erase(key);
    return {(ready_[key] = std::move(pipeline)).get()};
  }
  Failure& failure = failed_[key];
  // With a first failure in frame 100 the next try comes in frame 160 at the earliest, then 220; a
  // third failure ends the tries for good.
  failure = {failure.tries + 1, frame_number_ + kFramesBetweenTries};
  SARN_LOG_WARN("[native] pipeline {:016X} failed to compile (try {} of 3){}", key, failure.tries,
                failure.tries >= kMaxTries ? ": its draws are skipped" : "");
  return {.known_failure = true};
}

void PipelineCache::LogAlphaToCoverage(uint64_t key, xenos_regs::RegisterImage registers) {
  if (alpha_to_coverage_logged_ == kAlphaToCoverageLines) return;
  ++alpha_to_coverage_logged_;
  SARN_LOG_INFO("[native] alpha-to-coverage pipeline {:016X}: msaa {}, colorcontrol {:08X}", key,
                registers.Surface().MsaaCode(), registers.Alpha().word);
}

double PipelineCache::RemainingBudgetMs() const {
  // With a setting of 8 ms and 5 ms already waited, 3 ms remain; after 9 ms the result is 0, not
  // negative.
  const double remaining = SARN_GET(sarn_native_pipeline_wait_ms) - waited_ms_;
  return remaining > 0 ? std::min(remaining, kLongestWaitMs) : 0;
}

std::filesystem::path WarmupFile() { return ShaderCachePath("pipelines.bin"); }

}  // namespace sarn::native
