#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "native/backend/pipelines/warmup_file.h"
#include "native/backend/pipelines/work_queue.h"
#include "native/packet/guest_shader.h"
#include "support/files.h"

namespace sarn::native {

// Rebuilds the pipelines of earlier runs on four background threads, in the order in which the game
// first needed them, and appends new ones to the warm-up file. Render thread only. A file that
// cannot be read or written only means that nothing is warmed or remembered.
class PipelineWarmer {
 public:
  struct Taken {
    std::unique_ptr<rhi::RenderPipeline> pipeline;
    // Still being compiled: ask again later.
    bool pending = false;
  };

  explicit PipelineWarmer(const PipelineContext& context);

  // Once. Cuts a damaged tail off the file.
  void Start(const std::filesystem::path& file, std::filesystem::path spirv_dir);

  // The warmed pipeline, if its stored description equals this one. Waits at most `budget_ms` for
  // one that is being compiled, and adds the time to `waited_ms`. Once every record has been taken
  // it returns at once, without the lock that the warm-up threads take.
  Taken Take(uint64_t key, std::span<const uint8_t> description, double budget_ms,
             double& waited_ms);

  // Appends the record unless the file holds its key.
  void Note(const WarmupRecord& record);

 private:
  enum class State { kQueued, kCompiling, kCompiled };
  struct Record {
    WarmupRecord stored;
    State state = State::kQueued;
    std::unique_ptr<rhi::RenderPipeline> pipeline = nullptr;
  };

  void Warm(uint64_t key);
  Record* Claim(uint64_t key);
  std::unique_ptr<rhi::RenderPipeline> Compile(const WarmupRecord& stored);
  const rhi::RenderShader* LoadShader(uint64_t hash, ShaderStage stage);
  void Finish();

  const PipelineContext context_;
  std::filesystem::path spirv_dir_;
  File file_;
  std::unordered_set<uint64_t> keys_in_file_;
  uint32_t used_ = 0;
  uint32_t differed_ = 0;

  std::mutex mutex_;
  std::condition_variable compile_ended_;
  std::unordered_map<uint64_t, Record> records_;  // Those not taken yet.
  size_t untaken_ = 0;  // The size of records_, which only Take() shrinks, for Take() alone.

  std::mutex shader_mutex_;
  std::unordered_map<std::string, std::unique_ptr<rhi::RenderShader>> shaders_;

  size_t total_ = 0;
  std::atomic<size_t> visited_ = 0;
  std::atomic<size_t> compiled_ = 0;
  std::chrono::steady_clock::time_point start_;
  WorkQueue queue_;
};

}  // namespace sarn::native
