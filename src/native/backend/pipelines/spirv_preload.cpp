/*
 * Loads the shader folder ahead of use and hands each module out once. The reader thread puts the
 * bytes of each .spv file into code_ and then queues the creators, which move one file at a time
 * out of code_, through in_creation_ while the device makes it, into ready_. Take looks in the
 * same places and makes the module itself when no creator has begun it. mutex_ guards these maps
 * and is released while a module is made.
 */
#include "native/backend/pipelines/spirv_preload.h"

#include "base/clock.h"
#include "base/log.h"
#include "native/backend/pipelines/spirv_check.h"
#include "native/backend/pipelines/spirv_folder.h"
#include "platform/threads.h"
#include "support/files.h"
#include "support/text.h"

namespace sarn::native {
namespace {

constexpr unsigned kCreators = 3;
constexpr double kMegabyte = 1 << 20;

// Empty, with a warning for a file too large to be a module, when there is nothing to use.
std::optional<std::vector<uint8_t>> ReadShaderFile(const std::filesystem::path& file) {
  std::error_code error;
  std::optional<std::vector<uint8_t>> bytes = ReadRegularFile(file, kMaxSpirvFileBytes, error);
  if (error == ReadRefusal::kOverItsLimit) {
    SARN_LOG_WARN("[native] {} is not read: over {} MB; its draws are skipped", PrintablePath(file),
                  kMaxSpirvFileBytes >> 20);
  }
  return bytes;
}

}  // namespace

// reader_ is the last member, so its thread starts when the maps, the mutex and creators_ exist,
// and it is destroyed before them.
SpirvPreload::SpirvPreload(rhi::RenderDevice& device, std::filesystem::path folder)
    : device_(device),
      folder_(std::move(folder)),
      creators_("SPIR-V modules", kCreators),
      reader_("SPIR-V reader", [this](std::stop_token stop) { Read(folder_, stop); }) {}

std::optional<std::unique_ptr<rhi::RenderShader>> SpirvPreload::Take(const std::string& file_name,
                                                                     ShaderStage stage) {
  std::unique_lock lock(mutex_);
  // A file in creation is in neither code_ nor ready_, so without this wait it would pass for one
  // that was not read.
  module_ready_.wait(lock, [&] { return !in_creation_.contains(file_name); });
  // Extracting the entry gives the module away, so a second call for the file comes back empty. An
  // unfit module is an entry too, and returns as a null pointer inside a filled optional.
  if (auto ready = ready_.extract(file_name)) return std::move(ready.mapped());
  // Taking the bytes out under the lock keeps the creators from making this module as well. The
  // caller's thread then makes it unlocked.
  const auto code = code_.extract(file_name);
  lock.unlock();
  if (!code) return std::nullopt;
  return MakeModule(device_, code.mapped(), stage, folder_ / file_name);
}

bool SpirvPreload::Holds(const std::string& file_name) const {
  const std::lock_guard lock(mutex_);
  return listing_.contains(file_name);
}

void SpirvPreload::Read(const std::filesystem::path& folder, std::stop_token stop) {
  size_t files = 0;
  size_t total_bytes = 0;
  std::error_code error;
  for (std::filesystem::directory_iterator entry(folder, error), end; !error && entry != end;
       entry.increment(error)) {
    if (stop.stop_requested()) return;
    if (std::error_code ignored; !entry->is_regular_file(ignored)) continue;
    // Windows cannot rename a file while it is open here, and that would fail its shader.
    if (entry->path().extension() == kUnfinishedExtension) continue;
    std::optional<std::vector<uint8_t>> bytes = ReadShaderFile(entry->path());
    if (!bytes) continue;
    ++files;
    total_bytes += bytes->size();
    const std::string name = PathToUtf8(entry->path().filename());
    // Locked for each file and only after its read, so Take and Holds do not wait for the disk.
    const std::lock_guard lock(mutex_);
    // Files other than .spv are listed too, and a name stays listed after Take has given its
    // module away.
    listing_.insert(name);
    if (entry->path().extension() == kSpirvExtension) code_[name] = std::move(*bytes);
  }
  listed_ = true;
  SARN_LOG_INFO("[native] preloaded {} shader files ({:.1f} MB) in {:.1f} s", files,
                total_bytes / kMegabyte, Seconds(std::chrono::steady_clock::now() - start_));
  // By now code_ grows no more, so a creator that finds it empty can end.
  for (unsigned i = 0; i < kCreators; ++i) {
    creators_.Push([this](std::stop_token creator_stop) { CreateModules(creator_stop); });
  }
}

void SpirvPreload::CreateModules(std::stop_token stop) {
  platform::LowerCurrentThreadPriority();
  std::unique_lock lock(mutex_);
  while (!code_.empty()) {
    if (stop.stop_requested()) return;
    const auto code = code_.extract(code_.begin());
    // Nobody asks for a module without a stage.
    const std::optional<ShaderStage> stage = StageOfFile(code.key());
    if (!stage) continue;
    // Still under the lock that took the file out of code_, so Take cannot see it in none of the
    // three places.
    in_creation_.insert(code.key());
    lock.unlock();
    auto module = MakeModule(device_, code.mapped(), *stage, folder_ / code.key());
    lock.lock();
    in_creation_.erase(code.key());
    ready_[code.key()] = std::move(module);
    ++created_;
    // Waiting callers want different files, so waking just one could wake the wrong one.
    module_ready_.notify_all();
  }
  // A creator that was stopped returns earlier and is not counted, so the message appears only
  // when all three ran to the end.
  if (++creators_done_ == kCreators) {
    SARN_LOG_INFO("[native] created {} shader modules ahead of use in {:.1f} s", created_,
                  Seconds(std::chrono::steady_clock::now() - start_));
  }
}

std::unique_ptr<rhi::RenderShader> MakeModule(rhi::RenderDevice& device,
                                              std::span<const uint8_t> code, ShaderStage stage,
                                              const std::filesystem::path& file) {
  if (const std::optional<std::string_view> fault = SpirvModuleFault(code, stage)) {
    SARN_LOG_WARN("[native] {} is no usable {} shader ({}); its draws are skipped",
                  PathToUtf8(file), StageName(stage), *fault);
    return nullptr;
  }
  return device.createShader(code.data(), code.size(), kSpirvEntryPoint);
}

std::unique_ptr<rhi::RenderShader> LoadModule(rhi::RenderDevice& device,
                                              const std::filesystem::path& file,
                                              ShaderStage stage) {
  const std::optional<std::vector<uint8_t>> code = ReadShaderFile(file);
  return code ? MakeModule(device, *code, stage, file) : nullptr;
}

}  // namespace sarn::native
