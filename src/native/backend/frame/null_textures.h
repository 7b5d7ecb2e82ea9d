#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "render_interface/device.h"

namespace sarn::native {

// The first indices of the bindless texture array. They are written once and never freed.
inline constexpr uint32_t kNull2dDescriptor = 0;
inline constexpr uint32_t kNull3dDescriptor = 1;
inline constexpr uint32_t kNullCubeDescriptor = 2;
inline constexpr uint32_t kOverflowDescriptor = 3;  // The 2D one again: the array was full.
inline constexpr uint32_t kReservedDescriptors = 4;

// One black texel of each dimension, for a shader to read when its fetch has nothing to show.
class NullTextures {
 public:
  // Makes the textures and enters them in the array. False when the device refuses one.
  bool Create(rhi::RenderDevice& device, rhi::RenderDescriptorSet& texture_set);

  // Writes the texels from a buffer that starts with zeros. Before anything samples them.
  void Fill(rhi::RenderCommandList& list, const rhi::RenderBuffer& zeros) const;

 private:
  struct Entry {
    std::unique_ptr<rhi::RenderTexture> texture;
    std::unique_ptr<rhi::RenderTextureView> view;
  };

  std::array<Entry, 3> entries_;
};

}  // namespace sarn::native
