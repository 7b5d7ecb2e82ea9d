/*
 * Recompiles the pipelines recorded in the warm-up file, hands them to draws and records new ones.
 * Start() reads the file and queues one job per record; each job claims its record, compiles it
 * without holding mutex_, then publishes the result. Take() removes a record from the shared map,
 * so a job that comes later finds nothing and only counts itself. The job that brings visited_ to
 * total_ drops the shader modules that the jobs shared.
 */
#include "native/backend/pipelines/pipeline_warmer.h"

#include <algorithm>

#include "base/clock.h"
#include "base/log.h"
#include "native/backend/frame/statistics.h"
#include "native/backend/pipelines/spirv_folder.h"
#include "native/backend/pipelines/spirv_preload.h"

namespace sarn::native {
namespace {

constexpr unsigned kThreads = 4;
constexpr uint32_t kDifferencesLogged = 5;
constexpr uint32_t kUsesPerLogLine = 100;

}  // namespace

PipelineWarmer::PipelineWarmer(const PipelineContext& context)
    : context_(context), queue_("Pipeline warm-up", kThreads) {}

void PipelineWarmer::Start(const std::filesystem::path& file, std::filesystem::path spirv_dir) {
  spirv_dir_ = std::move(spirv_dir);
  CreateFolders(file.parent_path());
  std::error_code no_size;
  const uintmax_t size = std::filesystem::file_size(file, no_size);
  const std::optional<WarmupContents> read = ReadWarmupFile(file);
  WarmupContents contents = read.value_or(WarmupContents());
  // A file that exists but cannot be read whole is emptied too: records appended after bytes that
  // were never parsed would be lost behind them at the next start.
  std::error_code cut_failed;
  // With 1000 bytes on disk and 940 of them intact, the file is cut to 940, so the next record
  // follows the last good one.
  if (!read || (!no_size && contents.intact_bytes != size)) {
    std::filesystem::resize_file(file, contents.intact_bytes, cut_failed);
  }
  // If the cut failed, file_ stays null and Note() appends nothing.
  if (!cut_failed) file_ = OpenFile(file, "ab");

  total_ = contents.records.size();
  if (total_ == 0) return;
  start_ = std::chrono::steady_clock::now();
  SARN_LOG_INFO("[native] pipeline warm-up: compiling {} pipelines from earlier runs", total_);
  // Jobs may start during the loop. Claim() takes the same mutex, so none of them searches the map
  // while it is still being filled.
  const std::lock_guard lock(mutex_);
  for (WarmupRecord& record : contents.records) {
    const uint64_t key = record.key;
    keys_in_file_.insert(key);
    records_.emplace(key, Record{std::move(record)});
    // The job carries the key, not a pointer, because Take() may have removed the record before
    // the job runs.
    queue_.Push([this, key](std::stop_token) { Warm(key); });
  }
  untaken_ = records_.size();
}

PipelineWarmer::Taken PipelineWarmer::Take(uint64_t key, std::span<const uint8_t> description,
                                           double budget_ms, double& waited_ms) {
  // Needs no lock, as the render thread alone uses untaken_.
  if (untaken_ == 0) return {};
  std::unique_lock lock(mutex_);
  const auto found = records_.find(key);
  if (found == records_.end()) return {};
  // A queued record counts as settled too: waiting for a job that has not begun could cost the
  // whole budget, so the draw takes the record and gets no pipeline.
  const auto settled = [&] { return found->second.state != State::kCompiling; };
  if (!settled() && budget_ms > 0) {
    const ScopedTimer timer(waited_ms);
    compile_ended_.wait_for(lock, std::chrono::duration<double, std::milli>(budget_ms), settled);
  }
  if (!settled()) return {.pending = true};
  // Removal under the lock is what makes a later Claim() return null. The record is not being
  // compiled here, so no job holds a pointer to it.
  Record record = std::move(records_.extract(found).mapped());
  lock.unlock();
  --untaken_;

  if (!std::ranges::equal(record.stored.description, description)) {
    if (++differed_ <= kDifferencesLogged) {
      SARN_LOG_INFO(
          "[native] warmed pipeline {:016X} differs from this run's description: compiled again",
          key);
    }
    // Forgetting the key lets Note() append a record with the new description under the same key.
    keys_in_file_.erase(key);
    return {};
  }
  if (++used_ % kUsesPerLogLine == 0) {
    SARN_LOG_INFO("[native] pipeline warm-up: {} warmed pipelines used", used_);
  }
  // Null if the job had not started or the compile failed; with `pending` false, asking again
  // would not help.
  return {std::move(record.pipeline)};
}

void PipelineWarmer::Note(const WarmupRecord& record) {
  if (!file_ || !keys_in_file_.insert(record.key).second) return;
  const std::vector<uint8_t> bytes = SerializeRecord(record);
  std::fwrite(bytes.data(), 1, bytes.size(), file_.get());
  // Flushed per record, so that a later crash of the process does not lose it.
  std::fflush(file_.get());
}

void PipelineWarmer::Warm(uint64_t key) {
  if (Record* record = Claim(key)) {
    std::unique_ptr<rhi::RenderPipeline> pipeline = Compile(record->stored);
    if (pipeline) ++compiled_;
    // The compile above ran unlocked, so Take() could go on serving other keys. The pointer is
    // still valid, because Take() leaves a compiling record in the map.
    const std::lock_guard lock(mutex_);
    record->pipeline = std::move(pipeline);
    record->state = State::kCompiled;
    compile_ended_.notify_all();
  }
  // Counts jobs whose record was taken as well, or the total would not be reached.
  if (++visited_ == total_) Finish();
}

// Null when a draw has taken the record. A claimed record stays in place until it is compiled.
PipelineWarmer::Record* PipelineWarmer::Claim(uint64_t key) {
  const std::lock_guard lock(mutex_);
  const auto found = records_.find(key);
  if (found == records_.end()) return nullptr;
  found->second.state = State::kCompiling;
  return &found->second;
}

std::unique_ptr<rhi::RenderPipeline> PipelineWarmer::Compile(const WarmupRecord& stored) {
  const std::optional<PipelineDescription> description = ParseDescription(stored.description);
  if (!description) return nullptr;
  const rhi::RenderShader* vertex = LoadShader(stored.vertex_hash, ShaderStage::kVertex);
  const rhi::RenderShader* pixel = LoadShader(stored.pixel_hash, ShaderStage::kPixel);
  // Hash 0 means a pipeline without a pixel shader, which is valid; a null module for another hash
  // is a failed load.
  if (!pixel && stored.pixel_hash != 0) return nullptr;
  return CreatePipeline(context_, *description, vertex, pixel);
}

const rhi::RenderShader* PipelineWarmer::LoadShader(uint64_t hash, ShaderStage stage) {
  if (hash == 0) return nullptr;
  const std::string file = ShaderName(stage, hash) + kSpirvExtension;
  std::unique_lock lock(shader_mutex_);
  if (const auto found = shaders_.find(file); found != shaders_.end()) return found->second.get();
  // Loading is done unlocked so that threads can read different shaders at once. Two may load the
  // same file: try_emplace keeps the first module, and both get that one. A null result is kept
  // too, so a failed file is not read again.
  lock.unlock();
  std::unique_ptr<rhi::RenderShader> module =
      LoadModule(*context_.device, spirv_dir_ / file, stage);
  lock.lock();
  return shaders_.try_emplace(file, std::move(module)).first->second.get();
}

void PipelineWarmer::Finish() {
  const std::lock_guard lock(shader_mutex_);
  shaders_.clear();
  SARN_LOG_INFO("[native] pipeline warm-up done: {} of {} compiled in {:.1f} s", compiled_.load(),
                total_, Seconds(std::chrono::steady_clock::now() - start_));
}

}  // namespace sarn::native
