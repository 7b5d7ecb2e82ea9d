#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "native/backend/dump/dump_file.h"
#include "native/backend/dump/readback_buffer.h"
#include "native/backend/targets/resolved_textures.h"

namespace sarn::native {

// A dump's exact bytes of what the GPU holds; what does not fit into 256 MiB is dropped. Adding a
// copy ends the open pass. Render thread only.
class RawCopies {
 public:
  RawCopies(rhi::RenderDevice& device, RenderPasses& passes) : readback_(device, passes) {}

  void Restart();

  // The top level in host texels, named after its preview. Not for a very large texture.
  void AddResolve(Frame& frame, ResolvedTexture& texture, uint32_t preview);
  // A buffer that stands for the guest memory at `address`.
  void AddMemory(Frame& frame, uint32_t address, const rhi::RenderBuffer& buffer, uint64_t bytes);

  // After the frame's fence.
  void Write(FileBatch& files) const;

 private:
  struct RawDump {
    std::string file_name;
    std::span<const uint8_t> bytes;  // Empty for one that was dropped.
  };

  ReadbackBuffer readback_;
  std::vector<RawDump> dumps_;
};

}  // namespace sarn::native
