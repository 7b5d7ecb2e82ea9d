#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "native/backend/frame/null_textures.h"
#include "native/backend/frame/upload_ring.h"
#include "render_interface/device.h"

namespace sarn::native {

inline constexpr uint32_t kTextureDescriptors = 32768;
inline constexpr uint32_t kSamplerDescriptors = 1024;
// The first sampler made is linear with clamp to edge: that of overlays and of unused fetch slots.
inline constexpr uint32_t kDefaultSampler = 0;
// The set of pipeline_layout that holds a draw's three constant blocks.
inline constexpr uint32_t kConstantSet = 4;
inline constexpr uint32_t kZeroBufferBytes = 256;

// What the built-in full-screen pixel shaders are told; see shaders/push_constants.glsl.
struct PushConstants {
  uint32_t texture_index = 0;
  uint32_t sampler_index = 0;
  int32_t source_minus_dest[2] = {};
  float scale = 1;
  uint32_t mode = 0;
};

// The descriptions of the sets of pipeline_layout, for other layouts and for more sets.
rhi::RenderDescriptorSetDesc TextureSetDesc();
rhi::RenderDescriptorSetDesc ConstantSetDesc();

// What is made, and decided, once at start-up and shared by every component. Nothing in it changes
// afterwards, and every object that is there is valid.
struct DeviceObjects {
  // Null when the device lacks a feature that the shaders need or refuses an object.
  static std::unique_ptr<DeviceObjects> Create(rhi::RenderDevice& device);

  // Sets pipeline_layout with the texture array as sets 0 to 2 and the samplers as set 3.
  void BindGlobalSets(rhi::RenderCommandList& list) const;

  // Null when the device refuses the module.
  std::unique_ptr<rhi::RenderShader> CreateShader(std::span<const uint32_t> spirv) const;

  // One triangle over the viewport (draw three vertices), into one target, with no test or blend.
  rhi::RenderGraphicsPipelineDesc FullScreenPipelineDesc(const rhi::RenderShader* pixel_shader,
                                                         rhi::RenderFormat format) const;

  rhi::RenderDevice& device;
  float render_scale = 1;  // 0.5 to 1, for full-width targets.
  bool native_on = false;  // The game depends on this renderer's query results and write-backs.

  std::unique_ptr<rhi::RenderDescriptorSet> texture_set = {};
  std::unique_ptr<rhi::RenderDescriptorSet> sampler_set = {};
  // Has 24 bytes of push constants for the vertex and pixel stages.
  std::unique_ptr<rhi::RenderPipelineLayout> pipeline_layout = {};
  NullTextures null_textures = {};
  MappedBuffer zero_vertex_buffer = {};

  std::unique_ptr<rhi::RenderShader> blit_vs = {};
  // Without geometry shaders it gives every primitive the same shade.
  std::unique_ptr<rhi::RenderShader> diag_flat_ps = {};
  // Without it, rect lists are expanded on the CPU and rectlist_gs is null.
  bool use_rect_gs = false;
  std::unique_ptr<rhi::RenderShader> rectlist_gs = {};
};

}  // namespace sarn::native
