/*
 * Takes each new guest shader through two queues: one intake thread checks for finished SPIR-V and
 * saves the container, then several workers run the outside tools. The names in seen_ keep a
 * shader from entering twice; those in present_ have their files on disk. A finished compile
 * enters its name in present_ first and raises generation_ after that, which tells readers to look
 * for missing shaders again. The free functions at the end forward to one compiler for the
 * process.
 */
#include "native/backend/pipelines/shader_compiler.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "base/log.h"
#include "base/paths.h"
#include "native/backend/pipelines/shader_translation.h"
#include "native/backend/pipelines/spirv_folder.h"

SARN_CVAR(bool, sarn_native_compile, true,
          "Compile shaders that have no precompiled SPIR-V in the background (tools/ next to the "
          "exe)");
SARN_CVAR(bool, sarn_native_save_missing_shaders, false,
          "Without --sarn_native_compile: still save shaders that have no SPIR-V to shader_cache/");

namespace sarn::native {
namespace {

constexpr uint64_t kFirstCompilesLogged = 5;
constexpr uint64_t kCompileLogPeriod = 50;

// Never destroyed: guest threads may still create shaders while the process exits.
ShaderCompiler& ProcessCompiler() {
  static ShaderCompiler* const compiler = [] {
    auto* created = new ShaderCompiler(BaseFolder() / "tools");
    std::atexit(StopShaderCompiler);
    return created;
  }();
  return *compiler;
}

}  // namespace

// A third of the processors, but at least two: 16 give 5, while 4 give 2. The count may be 0 when
// the system does not report it, which also gives 2.
unsigned CompileWorkerCount(unsigned processors) { return std::max(2u, processors / 3); }

ShaderCompiler::ShaderCompiler(std::filesystem::path tools_dir)
    : tools_dir_(std::move(tools_dir)),
      workers_("Shader compiler", CompileWorkerCount(std::thread::hardware_concurrency())),
      intake_("Shader intake", 1) {}

void ShaderCompiler::OnShaderCreated(std::span<const uint8_t> container, uint64_t hash,
                                     ShaderStage stage) {
  if (!SARN_GET(sarn_native_compile) && !SARN_GET(sarn_native_save_missing_shaders)) return;
  std::string name = ShaderName(stage, hash);
  // The lock ends with this statement, so the copy and the push below run without it. A name stays
  // in seen_ even if its compile fails, so it is not tried again in this run.
  if (const std::lock_guard lock(mutex_); !seen_.insert(name).second) return;
  // The bytes are copied because the caller's container need not outlive the call; the file work
  // is left to the intake thread.
  intake_.Push([this, stage, name = std::move(name),
                copy = std::vector(container.begin(), container.end())](std::stop_token) {
    Intake(name, stage, copy);
  });
}

bool ShaderCompiler::OnDisk(const std::string& name) const {
  const std::lock_guard lock(mutex_);
  return present_.contains(name);
}

void ShaderCompiler::Stop() {
  // Intake goes first, since its jobs push to the workers. Once it has been joined, nothing adds
  // work behind the second stop.
  intake_.Stop();
  workers_.Stop();
}

void ShaderCompiler::Intake(const std::string& name, ShaderStage stage,
                            std::span<const uint8_t> container) {
  const ShaderTranslation translation(name, stage, SpirvDir());
  // generation_ is left alone here, as it counts only compiles.
  if (translation.IsComplete()) return MarkPresent(name);
  translation.SaveContainer(container);
  if (!SARN_GET(sarn_native_compile)) return;
  workers_.Push([this, name, stage](std::stop_token stop) { Compile(name, stage, stop); });
}

void ShaderCompiler::Compile(const std::string& name, ShaderStage stage, std::stop_token stop) {
  if (!ShaderTranslation(name, stage, SpirvDir()).Compile(tools_dir_, stop)) {
    // A stop also makes the tools return false, and must not be counted or logged as a failed
    // shader.
    if (stop.stop_requested()) return;
    const uint32_t failures = ++failures_;
    SARN_LOG_WARN("[native] shader {} failed to compile ({} failures); its draws stay skipped",
                  name, failures);
    return;
  }
  MarkPresent(name);
  // The release pairs with the acquire in Generation(): a thread that reads the new number also
  // sees the files and the name entered above. fetch_add returns the old value, hence the added 1.
  const uint64_t compiled = generation_.fetch_add(1, std::memory_order_release) + 1;
  // Logs compiles 1 to 5, then 50, 100, 150 and so on.
  if (compiled <= kFirstCompilesLogged || compiled % kCompileLogPeriod == 0) {
    SARN_LOG_INFO("[native] compiled {} new shaders (latest {})", compiled, name);
  }
}

void ShaderCompiler::MarkPresent(const std::string& name) {
  const std::lock_guard lock(mutex_);
  present_.insert(name);
}

void OnShaderCreated(const uint8_t* data, size_t size, uint64_t hash, bool is_pixel) {
  ProcessCompiler().OnShaderCreated({data, size}, hash,
                                    is_pixel ? ShaderStage::kPixel : ShaderStage::kVertex);
}

uint64_t CompileGeneration() { return ProcessCompiler().Generation(); }
bool ShaderOnDisk(const std::string& name) { return ProcessCompiler().OnDisk(name); }
void StopShaderCompiler() { ProcessCompiler().Stop(); }

}  // namespace sarn::native
