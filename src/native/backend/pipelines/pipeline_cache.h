#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <unordered_map>

#include "native/backend/frame/statistics.h"
#include "native/backend/pipelines/pipeline_compiler.h"
#include "native/backend/pipelines/pipeline_key.h"
#include "native/backend/pipelines/pipeline_warmer.h"

namespace sarn::native {

struct PipelineLookup {
  // Owned by the cache. Null loses the draw.
  const rhi::RenderPipeline* pipeline = nullptr;
  // With a null pipeline: its creation failed. Otherwise it is only not ready yet.
  bool known_failure = false;
};

// The pipelines of guest draws. One that is not ready is taken from the warm-up, created at once
// or compiled in the background, for which a frame waits sarn_native_pipeline_wait_ms in all.
// Render thread only. Destroy it before the context's objects and the shader library.
class PipelineCache {
 public:
  explicit PipelineCache(const PipelineContext& context);

  // Once, with WarmupFile() and SpirvDir(). Without it nothing is warmed or remembered.
  void StartWarmup(const std::filesystem::path& file, const std::filesystem::path& spirv_dir);

  // Renews the wait budget. A frame that is dumped creates its pipelines at once.
  void StartFrame(uint64_t frame_number, bool dumping);

  // A known pipeline costs its key and one map lookup.
  PipelineLookup Pipeline(const PipelineRequest& request, FrameStats& stats);

  size_t size() const { return ready_.size(); }

 private:
  struct Failure {
    uint32_t tries = 0;
    uint64_t retry_frame = 0;
  };

  PipelineLookup Miss(uint64_t key, const PipelineRequest& request, PipelineOptions options,
                      FrameStats& stats);
  PipelineLookup Build(uint64_t key, const PipelineRequest& request, PipelineOptions options,
                       FrameStats& stats);
  PipelineLookup Collect(uint64_t key);
  PipelineLookup FinishPipeline(uint64_t key, std::unique_ptr<rhi::RenderPipeline> pipeline);
  void LogAlphaToCoverage(uint64_t key, xenos_regs::RegisterImage registers);
  double RemainingBudgetMs() const;

  const PipelineContext context_;
  const PipelineOverrides overrides_;
  uint64_t frame_number_ = 0;
  bool dumping_ = false;
  double waited_ms_ = 0;
  uint32_t alpha_to_coverage_logged_ = 0;
  std::unordered_map<uint64_t, std::unique_ptr<rhi::RenderPipeline>> ready_;
  std::unordered_map<uint64_t, Failure> failed_;
  std::unordered_map<uint64_t, PipelineCompiler::Result> pending_;
  PipelineWarmer warmer_;
  PipelineCompiler compiler_;
};

// "pipelines.bin" in the base folder's shader cache.
std::filesystem::path WarmupFile();

}  // namespace sarn::native
