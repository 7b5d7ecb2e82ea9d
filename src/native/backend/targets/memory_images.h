#pragma once

#include <cstdint>
#include <unordered_map>

#include "native/backend/targets/guest_layout.h"

namespace sarn::native {

// GPU buffers that hold resolves in guest layout, for vertex shaders that fetch their vertices from
// memory that the GPU wrote. Render thread only.
class MemoryImages {
 public:
  MemoryImages(rhi::RenderDevice& device, RenderPasses& passes, ResolvedTextures& resolved,
               GuestLayoutWriter& writer)
      : device_(device), passes_(passes), resolved_(resolved), writer_(writer) {}

  // The device address of the newest resolve to the physical address; 0 when there is none, and
  // guest memory holds the data. Converting a new one ends the open pass.
  // Nothing checks a read through a device address, so the buffer covers all `stream_bytes` that
  // the shader may fetch; those past the resolve are undefined.
  uint64_t ResolvedMemory(Frame& frame, uint32_t address, uint64_t stream_bytes);

 private:
  struct MemoryImage {
    AddressedBuffer buffer;
    uint64_t serial = 0;
  };

  rhi::RenderDevice& device_;
  RenderPasses& passes_;
  ResolvedTextures& resolved_;
  GuestLayoutWriter& writer_;
  std::unordered_map<uint32_t, MemoryImage> images_;
};

}  // namespace sarn::native
