#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

#include "native/backend/frame/statistics.h"
#include "native/backend/pipelines/guest_module.h"
#include "native/packet/guest_shader.h"
#include "render_interface/device.h"

namespace sarn::native {

class SpirvPreload;

// Turns a guest shader's hash into its module, from the SPIR-V folder. Render thread only.
// Modules live as long as the library, which must outlive the pipeline cache.
class ShaderLibrary {
 public:
  // A missing shader is looked for again once `generation` has changed; see CompileGeneration().
  ShaderLibrary(rhi::RenderDevice& device, std::function<uint64_t()> generation);
  explicit ShaderLibrary(rhi::RenderDevice& device);
  ~ShaderLibrary();

  // A known shader costs one map lookup. The first miss starts reading the whole folder ahead.
  GuestModule Shader(uint64_t hash, ShaderStage stage, FrameStats& stats);

 private:
  struct Entry {
    std::unique_ptr<rhi::RenderShader> module;  // Null: found missing.
    bool indirect_fetch = false;
    uint64_t generation = 0;
  };

  bool TileOverride();
  Entry Load(const std::string& name, ShaderStage stage);

  rhi::RenderDevice& device_;
  std::function<uint64_t()> generation_;
  std::unordered_map<uint64_t, Entry> vertex_;
  std::unordered_map<uint64_t, Entry> pixel_;
  std::unordered_map<uint64_t, Entry> variants_;
  std::optional<uint64_t> tiles_checked_at_;
  bool tiles_present_ = false;
  std::unique_ptr<SpirvPreload> preload_;
};

// Whether the read-ahead found this file (with its extension, without a folder). False until it has
// read the whole folder. Any thread.
bool SpirvListed(const std::string& file_name);

}  // namespace sarn::native
