/*
 * Translates a batch of saved shaders for one phone. It stages a patched header, gathers the
 * shader containers, and lets a pool of threads work through the list while the calling thread
 * polls for a cancel and shows progress. The workers share atomic counters, which are read for the
 * verdict once every job is counted as done. The header has to be in place before the first worker
 * starts.
 */
#include "launcher/shaders/translate_shaders.h"

#include <fmt/format.h>

#include <atomic>
#include <cstdint>
#include <map>
#include <thread>

#include "launcher/run/file_utilities.h"
#include "launcher/shaders/constant_loads.h"
#include "launcher/toolchain/tool_runner.h"
#include "support/files.h"
#include "support/text.h"

namespace loader {
namespace {

using sarn::PathToUtf8;
using Path = std::filesystem::path;

constexpr size_t kShadersPerToleratedFailure = 50;
constexpr size_t kLogTailBytes = 1500;
constexpr std::chrono::milliseconds kPollInterval(200);

struct ShaderJob {
  std::string name;
  Path container;
};

bool StageHeader(Run& run, const ShaderTranslator::Places& places, Phone phone) {
  // An unreadable header goes in as empty text, so that a missing file is reported by the check
  // below.
  std::string header =
      SplitTwoFloatLoads(sarn::ReadFileText(places.tools / "shader_common.h").value_or(""));
  if (header.empty() || header.find("RawBufferLoad<float2>") != header.npos) {
    return run.report.Fail("Unexpected shader_common.h in " + sarn::PrintablePath(places.tools));
  }
  if (phone == Phone::kAndroid) {
    // The lowering has no 64-bit shift.
    constexpr std::string_view kWideShift = "(1ull << semanticIndex)";
    // The text must match exactly. A header that spells the shift differently fails the run
    // instead of reaching the compiler unpatched.
    const size_t at = header.find(kWideShift);
    if (at == header.npos) {
      return run.report.Fail("Unexpected shader_common.h (no 1ull shift) in " +
                             sarn::PrintablePath(places.tools));
    }
    header.replace(at, kWideShift.size(), "(1u << semanticIndex)");
  }
  const Path staged = places.work / "shader_common.h";
  // Fails the run: every shader would otherwise be compiled against an older header, or none.
  return sarn::WriteFileText(staged, header) ||
         run.report.Fail("Could not write " + sarn::PrintablePath(staged));
}

// In name order. Of two containers with one name, the later folder's counts.
std::vector<ShaderJob> FindSavedShaders(std::initializer_list<Path> folders) {
  // The map gives the name order and keeps one container for each name: a later folder's file
  // overwrites the path stored before.
  std::map<std::string, Path> containers;
  for (const Path& folder : folders) {
    for (const Path& file : ListFolder(folder)) {
      const std::string name = PathToUtf8(file.stem());
      if (file.extension() == ".bin" && (name.starts_with("ps_") || name.starts_with("vs_"))) {
        containers[name] = file;
      }
    }
  }
  std::vector<ShaderJob> jobs;
  jobs.reserve(containers.size());
  for (const auto& [name, container] : containers) jobs.push_back({name, container});
  return jobs;
}

// Hands out the jobs to worker threads by index. It only refers to the translator and the jobs, so
// both must outlive it. The counters are final once Translate has returned true.
class ShaderPool {
 public:
  ShaderPool(const ShaderTranslator& translator, std::span<const ShaderJob> jobs)
      : translator_(translator), jobs_(jobs) {}

  // False after a cancel, or when no thread could be started.
  bool Translate(Run& run) {
    // The destructor of a jthread requests a stop and joins, so no worker outlives this call,
    // whichever way it returns.
    std::vector<std::jthread> workers;
    // If the system refuses a thread after some have started, the batch goes on with those.
    try {
      for (int count = JobCount(run.machine); count > 0; --count) {
        workers.emplace_back([this](const std::stop_token& stop) { ShaderWorker(stop); });
      }
    } catch (const std::system_error& failure) {
      if (workers.empty()) {
        return run.report.Fail(fmt::format("Could not start a shader thread: {}", failure.what()));
      }
    }
    // done_ also counts shaders that were skipped or failed, so it reaches the number of jobs
    // whatever their outcome.
    while (done_ < jobs_.size()) {
      std::this_thread::sleep_for(kPollInterval);
      if (run.ui().Cancelled()) {
        // All are told to stop before the first is joined. Left to the destructors, the stops
        // would go out one by one, each after the wait for the worker before.
        for (std::jthread& worker : workers) worker.request_stop();
        return false;
      }
      run.ui().Progress(kShaderProgress.At(done_, jobs_.size()));
    }
    return true;
  }

  size_t translated() const { return translated_; }
  size_t failed() const { return failed_; }
  // The failed shader that comes first in the job list, whichever worker ended first.
  const ShaderJob& first_failed() const { return jobs_[first_failed_]; }

 private:
  void ShaderWorker(const std::stop_token& stop) {
    // next_++ gives each index to one worker, and may run past the end once for each of them.
    // Counting in the loop header lets `continue` count the job too. The stop is checked first, so
    // that a stopped worker claims no further job.
    for (size_t index; !stop.stop_requested() && (index = next_++) < jobs_.size(); ++done_) {
      const auto& [name, container] = jobs_[index];
      // Counts as done, but neither as translated nor as failed.
      if (translator_.IsTranslated(name)) continue;
      if (translator_.TranslateShader(name, container, stop)) {
        ++translated_;
        continue;
      }
      ++failed_;
      // Keeps the lowest failed index. A lost exchange reloads `first`, so if 12 is stored and 7
      // and 9 fail together, 7 remains in either order: the worker with 9 gives up as soon as it
      // sees 7.
      for (size_t first = first_failed_; index < first;) {
        if (first_failed_.compare_exchange_weak(first, index)) break;
      }
    }
  }

  const ShaderTranslator& translator_;
  const std::span<const ShaderJob> jobs_;
  std::atomic<size_t> next_ = 0;
  std::atomic<size_t> done_ = 0;
  std::atomic<size_t> translated_ = 0;
  std::atomic<size_t> failed_ = 0;
  // Higher than any index, so the first failure replaces it. It is no valid index while failed_ is
  // 0.
  std::atomic<size_t> first_failed_ = SIZE_MAX;
};

}  // namespace

bool TranslateShaders(Run& run, const Path& output, Phone phone) {
  const bool android = phone == Phone::kAndroid;
  const Folders& folders = run.folders;
  run.ui().Stage(fmt::format("Translating the shaders for {}...", android ? "Android" : "iPhone"));
  // Each phone has its own work folder, because the staged headers differ: only Android's gets the
  // narrower shift.
  const ShaderTranslator::Places places = {
      .tools = folders.Tools(),
      .work = folders.Build() / (android ? "spirv_android" : "spirv_ios"),
      .output = output};
  sarn::CreateFolders(output);
  if (!StageHeader(run, places, phone)) return false;

  const std::vector<ShaderJob> jobs =
      FindSavedShaders({folders.game / (android ? "android" : "iphone") / "shader_cache",
                        folders.Data() / "shader_cache"});
  if (jobs.empty()) {
    return run.report.Fail(
        "No shaders yet: play on this computer for a while first (the game saves every shader it "
        "meets in data/shader_cache), then build for the phone again.");
  }
  run.report.Log(fmt::format("Translating {} shaders", jobs.size()));
  const ShaderTranslator translator(places, phone);
  ShaderPool pool(translator, jobs);
  if (!pool.Translate(run)) return false;

  const std::string logs = sarn::PrintablePath(places.work);
  run.report.Log(fmt::format("Shaders: {}, {} newly translated, {} failed (logs in {})",
                             jobs.size(), pool.translated(), pool.failed(), logs));
  // The division rounds down: 120 jobs tolerate 2 failures, and fewer than 50 tolerate none.
  // Shaders translated in earlier runs count among the jobs. Past this line at least one shader
  // has failed, so first_failed() has an index to use.
  if (pool.failed() <= jobs.size() / kShadersPerToleratedFailure) return true;
  // A full disk leaves the log empty, and the tools' output names no file.
  const ShaderJob& first = pool.first_failed();
  return run.report.Fail(fmt::format(
      "{} shaders could not be translated (see {}). Translating {} failed:\n{}", pool.failed(),
      logs, sarn::PrintablePath(first.container),
      ToolFailureDetails(run.machine, translator.LogOf(first.name), kLogTailBytes, places.work)));
}

}  // namespace loader
