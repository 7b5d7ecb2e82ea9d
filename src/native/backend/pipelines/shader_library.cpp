/*
 * Finds the module for a shader hash and remembers the answer, including that a shader is missing.
 * The first lookup of an unknown hash starts a preload of the SPIR-V folder; later misses ask that
 * preload first and go to the disk only where its listing cannot settle the matter. The generation
 * number tells when a missing shader is worth another look. SpirvListed() reaches the latest
 * preload from other threads through a pointer guarded by a mutex.
 */
#include "native/backend/pipelines/shader_library.h"

#include <mutex>

#include "native/backend/frame/cvars.h"
#include "native/backend/pipelines/shader_compiler.h"
#include "native/backend/pipelines/spirv_folder.h"
#include "native/backend/pipelines/spirv_preload.h"
#include "support/files.h"

namespace sarn::native {
namespace {

// The preload that SpirvListed() asks: the one started last.
const SpirvPreload* g_listed = nullptr;

// Never destroyed, as a library may outlive this file's static objects.
std::mutex& ListedMutex() {
  static auto* const mutex = new std::mutex;
  return *mutex;
}

}  // namespace

ShaderLibrary::ShaderLibrary(rhi::RenderDevice& device, std::function<uint64_t()> generation)
    : device_(device), generation_(std::move(generation)) {}

ShaderLibrary::ShaderLibrary(rhi::RenderDevice& device)
    : ShaderLibrary(device, CompileGeneration) {}

ShaderLibrary::~ShaderLibrary() {
  const std::lock_guard lock(ListedMutex());
  // Cleared before preload_ is destroyed. If another library has registered its own preload since,
  // that one stays.
  if (g_listed == preload_.get()) g_listed = nullptr;
}

GuestModule ShaderLibrary::Shader(uint64_t hash, ShaderStage stage, FrameStats& stats) {
  if (hash == 0) return {};
  const bool pixel = stage == ShaderStage::kPixel;
  const bool variant = pixel && hash == kPenumbraShaderHash && TileOverride();
  // The variant has its own map, so both forms of the shader can stay loaded under one hash while
  // the setting changes.
  const auto [place, unknown] = (variant ? variants_ : pixel ? pixel_ : vertex_).try_emplace(hash);
  Entry& entry = place->second;
  // Only an entry without a module is loaded again, so module pointers already handed out stay
  // valid.
  if (unknown || (!entry.module && entry.generation != generation_())) [[unlikely]] {
    const ScopedTimer timer(stats.shader_miss_ms);
    entry = Load(ShaderName(stage, hash) + (variant ? kTilesSuffix : ""), stage);
  }
  return {hash, entry.module.get(), entry.indirect_fetch, variant};
}

bool ShaderLibrary::TileOverride() {
  if (!SARN_GET(sarn_native_tile_penumbra_all)) return false;
  // The disk is asked once per generation. The empty optional differs from every number, so the
  // first call checks even at generation 0.
  if (const uint64_t generation = generation_(); tiles_checked_at_ != generation) {
    tiles_checked_at_ = generation;
    tiles_present_ = FileExists(SpirvDir() / (ShaderName(ShaderStage::kPixel, kPenumbraShaderHash) +
                                              kTilesSuffix + kSpirvExtension));
  }
  return tiles_present_;
}

ShaderLibrary::Entry ShaderLibrary::Load(const std::string& name, ShaderStage stage) {
  const std::filesystem::path folder = SpirvDir();
  if (!preload_) {
    preload_ = std::make_unique<SpirvPreload>(device_, folder);
    const std::lock_guard lock(ListedMutex());
    g_listed = preload_.get();
  }
  // Read before looking, so that a file which arrives meanwhile is looked for again.
  Entry entry = {.generation = generation_()};
  // At generation 0 nothing has been compiled in this run, so a complete listing can be trusted
  // about absent files too. At generation 3, say, a file it lacks may have arrived since, and the
  // disk is tried.
  const bool listing_is_current = entry.generation == 0 && preload_->Listed();

  const std::string file = name + kSpirvExtension;
  // A value from Take() is final even if the module in it is null: the file is not read a second
  // time.
  if (std::optional<std::unique_ptr<rhi::RenderShader>> taken = preload_->Take(file, stage)) {
    entry.module = std::move(*taken);
  } else if (!listing_is_current || preload_->Holds(file)) {
    entry.module = LoadModule(device_, folder / file, stage);
  }
  if (entry.module && stage == ShaderStage::kVertex) {
    // CompileHlsl() writes the marker before the module gets its final name, so a module that
    // loads already has its marker beside it.
    const std::string marker = name + kIndirectExtension;
    entry.indirect_fetch =
        preload_->Holds(marker) || (!listing_is_current && FileExists(folder / marker));
  }
  return entry;
}

bool SpirvListed(const std::string& file_name) {
  // Held through the whole query, so that a library being destroyed waits before its preload goes.
  const std::lock_guard lock(ListedMutex());
  return g_listed && g_listed->Listed() && g_listed->Holds(file_name);
}

}  // namespace sarn::native
