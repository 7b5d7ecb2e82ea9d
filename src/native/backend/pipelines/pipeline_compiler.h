#pragma once

#include <cstdint>
#include <future>
#include <memory>
#include <mutex>

#include "native/backend/pipelines/pipeline_description.h"
#include "native/backend/pipelines/work_queue.h"

namespace sarn::native {

struct PipelineJob {
  PipelineDescription description;
  const rhi::RenderShader* vertex = nullptr;
  const rhi::RenderShader* pixel = nullptr;
};

// Creates pipelines on three background threads. Destruction waits for the running jobs only.
class PipelineCompiler {
 public:
  using Result = std::future<std::unique_ptr<rhi::RenderPipeline>>;

  explicit PipelineCompiler(const PipelineContext& context);

  // The pipeline is null when the job failed.
  Result Enqueue(PipelineJob job);

 private:
  void Count(double ms);

  const PipelineContext context_;
  std::mutex mutex_;
  uint64_t done_ = 0;
  double total_ms_ = 0;
  double longest_ms_ = 0;
  WorkQueue queue_;
};

}  // namespace sarn::native
