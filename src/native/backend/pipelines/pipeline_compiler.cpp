/*
 * Runs CreatePipeline() on a work queue's threads and hands each result back through a future. The
 * workers share the timing totals, which Count() guards with the mutex.
 */
#include "native/backend/pipelines/pipeline_compiler.h"

#include <algorithm>
#include <chrono>

#include "base/clock.h"
#include "base/log.h"

namespace sarn::native {
namespace {

constexpr unsigned kThreads = 3;
constexpr uint64_t kCompilesPerLogLine = 50;

}  // namespace

PipelineCompiler::PipelineCompiler(const PipelineContext& context)
    : context_(context), queue_("Pipeline compiler", kThreads) {}

PipelineCompiler::Result PipelineCompiler::Enqueue(PipelineJob job) {
  // The shared pointer keeps the lambda copyable, which a promise held by value would not.
  const auto promise = std::make_shared<std::promise<std::unique_ptr<rhi::RenderPipeline>>>();
  Result result = promise->get_future();
  queue_.Push([this, promise, job = std::move(job)](std::stop_token) {
    const auto start = std::chrono::steady_clock::now();
    // The result goes out before the count, so a waiting render thread is not held up by the lock
    // or the log.
    promise->set_value(CreatePipeline(context_, job.description, job.vertex, job.pixel));
    Count(Milliseconds(std::chrono::steady_clock::now() - start));
  });
  return result;
}

void PipelineCompiler::Count(double ms) {
  const std::lock_guard lock(mutex_);
  total_ms_ += ms;
  longest_ms_ = std::max(longest_ms_, ms);
  if (++done_ % kCompilesPerLogLine != 0) return;
  SARN_LOG_INFO(
      "[native] pipeline compiles: {} done, avg {:.0f} ms (max {:.0f}) over the last 50, {} queued",
      done_, total_ms_ / kCompilesPerLogLine, longest_ms_, queue_.Waiting());
  total_ms_ = longest_ms_ = 0;
}

}  // namespace sarn::native
