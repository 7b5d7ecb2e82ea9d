// Turns a guest texture into texels that a host texture can be filled from: untiled, in host byte
// order and in a host format. Keeps no state and only reads guest memory.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "base/guest_memory.h"
#include "native/xenos/texture_storage.h"
#include "render_interface/resources.h"

namespace sarn::native {

struct DecodedTexture {
  // Sizes are in texels, rounded up to whole blocks. Rows are tightly packed.
  struct Mip {
    uint32_t offset = 0;  // In `data`; a multiple of 16.
    uint32_t width = 0;
    uint32_t height = 0;
  };

  rhi::RenderFormat format = rhi::RenderFormat::UNKNOWN;
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t depth = 1;
  bool is_3d = false;
  uint32_t mip_count = 1;
  std::array<Mip, kMaxMipLevels> mips{};
  rhi::RenderComponentMapping swizzle;
  std::vector<uint8_t> data;
};

// Reuses the storage of `out`. False, with `out` undefined, for an invalid constant, a format that
// is not decoded, a cube, stacked or oversized texture, and one that leaves guest memory.
bool DecodeGuestTexture(PhysicalMemory memory, const TextureFetch& fetch, DecodedTexture& out);

}  // namespace sarn::native
