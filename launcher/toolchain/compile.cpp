/*
 * Compiles the generated code and the release's own sources into object files for one target.
 * PlanJobs turns the release list and the target into a fixed list of compiler calls, and
 * CompilerPool runs them, several at a time, until all succeed, one fails or the user cancels.
 * CompileGameCode stages the headers before any compiler starts and returns the objects in job
 * order. CompilePaths uses the same plan without running it, so its paths are those of a real
 * compilation.
 */
#include "launcher/toolchain/compile.h"

#include <fmt/format.h>

#include <list>

#include "launcher/run/file_utilities.h"
#include "launcher/toolchain/tool_runner.h"
#include "support/files.h"
#include "support/text.h"

namespace loader {
namespace {

using sarn::PathToUtf8;
using Path = std::filesystem::path;

constexpr std::chrono::milliseconds kPollInterval{200};
constexpr size_t kLogTailBytes = 1500;

struct CompileJob {
  std::string source_name;
  Path object;
  ToolCall call;
};

Path ReleaseSources(const Folders& folders) { return folders.GameKit() / "fs"; }

// Puts the headers beside the generated sources, in the folder that PlanJob passes with -I.
bool StageHeaders(Run& run, const Target& target) {
  const Path release = ReleaseSources(run.folders);
  for (const Path& header : {release / "sarn_pch.h", release / "layout_check.h",
                             target.kit(run.folders) / "interface" / "sarn_hooks.h"}) {
    // CopyOver returns an error, so a true value means failure.
    if (CopyOver(header, run.folders.Generated() / header.filename())) {
      return run.report.Fail("Could not stage " + sarn::PrintablePath(header.filename()));
    }
  }
  return true;
}

// Picks the sources out of the listed output: "sarn_recomp.7.cpp" is compiled, a header such as
// "sarn_recomp.h" is not.
bool IsGeneratedSource(std::string_view path) {
  return path == "sarn_init.cpp" || (path.starts_with("sarn_recomp.") && path.ends_with(".cpp"));
}

CompileJob PlanJob(const Folders& folders, const Target& target, const Path& source) {
  // Object and log are named after the source's file name alone. Sources of one target must
  // therefore differ in that name, even if they come from different folders, or they would
  // overwrite each other's output.
  const Path stem = folders.Build() / target.object_folder / source.filename();
  const Path object = WithSuffix(stem, ".obj");
  std::vector<std::string> arguments = target.compile_flags;
  // Added before the release's headers, because -isystem folders are searched in the order given.
  // The generated folder, passed with -I, is searched ahead of both.
  if (target.has_system_headers) {
    arguments.insert(arguments.end(), {"-isystem", PathToUtf8(target.kit(folders) / "include")});
  }
  arguments.insert(arguments.end(), {"-isystem", PathToUtf8(ReleaseSources(folders) / "include"),
                                     "-I", PathToUtf8(folders.Generated()), "-c",
                                     PathToUtf8(source), "-o", PathToUtf8(object)});
  return {
      PathToUtf8(source.filename()),
      object,
      {folders.Compiler(), std::move(arguments), folders.Generated(), WithSuffix(stem, ".log")}};
}

std::vector<CompileJob> PlanJobs(const Folders& folders, const ExpectedTable& gen,
                                 const Target& target) {
  std::vector<CompileJob> jobs;
  for (const auto& [path, expected] : gen) {
    if (!IsGeneratedSource(path)) continue;
    jobs.push_back(PlanJob(folders, target, folders.Generated() / sarn::PathFromUtf8(path)));
  }
  for (const std::string& name : target.release_sources) {
    jobs.push_back(PlanJob(folders, target, ReleaseSources(folders) / name));
  }
  return jobs;
}

// Keeps a number of compilers running until all jobs are done. Destroying it ends the rest.
class CompilerPool {
 public:
  // `jobs` must outlive the pool, which keeps references into it. `width` must be at least 1, or
  // no job would ever start and RunAll would go on until cancelled.
  CompilerPool(Run& run, std::span<const CompileJob> jobs, size_t width)
      : run_(run), jobs_(jobs), width_(width) {}

  bool RunAll() {
    while (Finished() < jobs_.size()) {
      // The order matters: Fill leaves an entry without a compiler when a start fails, and
      // stopping there keeps Poll from using it.
      if (!Fill() || !Poll() || run_.ui().Cancelled()) return false;
      run_.ui().Progress(kCompileProgress.At(Finished(), jobs_.size()));
    }
    return true;
  }

 private:
  struct Running {
    const CompileJob& job;
    std::unique_ptr<Tool> compiler;
  };

  // Jobs leave running_ only on success, so this counts the successful ones: 10 started and 4
  // running make 6.
  size_t Finished() const { return started_ - running_.size(); }

  bool Fill() {
    while (running_.size() < width_ && started_ < jobs_.size()) {
      const CompileJob& job = jobs_[started_++];
      running_.push_back({job, RunTool(job.call)});
      if (!running_.back().compiler) return run_.report.Fail("Could not start clang++.exe");
    }
    return true;
  }

  // Only the oldest is waited for, so a slow one does not hide that the others have ended.
  bool Poll() {
    for (auto item = running_.begin(); item != running_.end();) {
      // One pass over compilers that are all busy takes about 200 ms, however many there are. If
      // the oldest has ended and is erased, the next becomes the oldest and is waited for in turn.
      const auto patience = item == running_.begin() ? kPollInterval : std::chrono::milliseconds{0};
      const std::optional<int> exit_code = item->compiler->WaitFor(patience);
      if (!exit_code) {
        ++item;
        continue;
      }
      // Refers to the job in jobs_, not to the list item, so erasing the item does not affect it.
      const CompileJob& job = item->job;
      if (*exit_code != 0) {
        // Returns at once, leaving the log on disk; only the logs of successful jobs are removed.
        return run_.report.Fail("Compiling " + sarn::Printable(job.source_name) + " failed:\n" +
                                ToolFailureDetails(run_.machine, job.call.log, kLogTailBytes,
                                                   job.object.parent_path()));
      }
      sarn::RemoveFile(job.call.log);
      item = running_.erase(item);
    }
    return true;
  }

  Run& run_;
  std::span<const CompileJob> jobs_;
  size_t width_;
  size_t started_ = 0;
  // A list, because the reference in Running rules out assignment, which erasing from a vector
  // needs. Erasing also leaves the other items where they are, in starting order, so the first is
  // the oldest.
  std::list<Running> running_;
};

}  // namespace

std::optional<ObjectFiles> CompileGameCode(Run& run, const ExpectedTable& gen,
                                           const Target& target) {
  sarn::CreateFolders(run.folders.Build() / target.object_folder);
  if (!StageHeaders(run, target)) return std::nullopt;
  const std::vector<CompileJob> jobs = PlanJobs(run.folders, gen, target);
  const int width = JobCount(run.machine);
  run.report.Log(fmt::format("Compiling {} files with {} parallel jobs", jobs.size(), width));
  run.ui().Stage(
      fmt::format("Compiling the game code ({} files, {} at a time)...", jobs.size(), width));

  const auto start = std::chrono::steady_clock::now();
  // The pool is a temporary, so compilers still running after a failure or cancel are ended before
  // this function returns.
  if (!CompilerPool(run, jobs, width).RunAll()) return std::nullopt;
  const auto elapsed = std::chrono::steady_clock::now() - start;
  // Whole seconds, rounded down: 95.7 s is logged as 95.
  run.report.Log(fmt::format("Compiled in {} s", elapsed / std::chrono::seconds{1}));

  ObjectFiles objects;
  for (const CompileJob& job : jobs) objects.push_back(job.object);
  return objects;
}

// Lists four paths for each job, so the compiler and the working folder recur. Nothing is created
// or started.
std::vector<Path> CompilePaths(const Folders& folders, const ExpectedTable& gen,
                               const Target& target) {
  std::vector<Path> paths;
  for (const CompileJob& job : PlanJobs(folders, gen, target)) {
    // Joining with an empty name gives the working folder a trailing separator.
    paths.insert(paths.end(),
                 {job.call.program, job.call.working_folder / "", job.call.log, job.object});
  }
  return paths;
}

}  // namespace loader
