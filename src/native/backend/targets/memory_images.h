#pragma once

#include <cstdint>
#include <unordered_map>

#include "native/backend/targets/guest_layout.h"

namespace sarn::native {

// GPU buffers that hold resolves in guest layout, for vertex shaders that fetch their vertices from
// memory that the GPU wrote. Render thread only.
class MemoryImages {
 public:
  // An address of 0: there is none, and guest memory holds the data.
  struct View {
    uint64_t address = 0;
    uint64_t bytes = 0;
  };

  MemoryImages(rhi::RenderDevice& device, RenderPasses& passes, ResolvedTextures& resolved,
               GuestLayoutWriter& writer)
      : device_(device), passes_(passes), resolved_(resolved), writer_(writer) {}

  // The newest resolve to the physical address. Converting a new one ends the open pass.
  View ResolvedMemory(Frame& frame, uint32_t address);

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
