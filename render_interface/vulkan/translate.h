// The interface's enumerations and records in Vulkan's terms. An unknown enumerator gives an empty
// optional.
#pragma once

#include <algorithm>
#include <optional>

#include "render_interface/vulkan/common.h"

namespace rhi {

VkFormat toVk(RenderFormat format);              // Undefined when unknown.
VkImageLayout toVk(RenderTextureLayout layout);  // Undefined when unknown.
VkComponentMapping toVk(RenderComponentMapping mapping);

// Vulkan has no negative offsets or extents: what lies left of or above the origin is cut off.
inline VkRect2D toVk(const RenderRect& rect) {
  const int32_t x = std::max(rect.left, 0);
  const int32_t y = std::max(rect.top, 0);
  return {{x, y},
          {static_cast<uint32_t>(std::max(rect.right, x) - x),
           static_cast<uint32_t>(std::max(rect.bottom, y) - y)}};
}

std::optional<VkFilter> toVk(RenderFilter filter);
std::optional<VkSamplerMipmapMode> toVk(RenderMipmapMode mode);
std::optional<VkSamplerAddressMode> toVk(RenderTextureAddressMode mode);
std::optional<VkBorderColor> toVk(RenderBorderColor color);
std::optional<VkCompareOp> toVk(RenderComparisonFunction function);
std::optional<VkStencilOp> toVk(RenderStencilOp op);
std::optional<VkBlendFactor> toVk(RenderBlendFactor factor);
std::optional<VkBlendOp> toVk(RenderBlendOp op);
std::optional<VkLogicOp> toVk(RenderLogicOp op);
std::optional<VkCullModeFlagBits> toVk(RenderCullMode mode);
std::optional<VkPrimitiveTopology> toVk(RenderPrimitiveTopology topology);
std::optional<VkVertexInputRate> toVk(RenderInputRate rate);
std::optional<VkDescriptorType> toVk(RenderDescriptorRangeType type);

// Translates the enumerators of one description and remembers whether all that matter were known.
class EnumTranslator {
 public:
  // Disabled state may hold anything; Vulkan still wants a legal value there, and 0 always is one.
  template <typename Enum>
  auto operator()(Enum value, bool enabled = true) {
    const auto translated = toVk(value);
    if (enabled && !translated) all_known_ = false;
    return translated.value_or(typename decltype(translated)::value_type{});
  }

  bool all_known() const { return all_known_; }

 private:
  bool all_known_ = true;
};

VkShaderStageFlags ShaderStages(uint32_t render_shader_stage_flags);
VkBufferUsageFlags BufferUsage(const RenderBufferDesc& desc, bool has_device_addresses);
VkImageUsageFlags ImageUsage(uint32_t render_texture_flags, bool color_input_attachments);

struct StageMasks {
  VkPipelineStageFlags source;
  VkPipelineStageFlags destination;
};

// The masks of a barrier between two sets of RenderBarrierStages. See g_exactBarrierStages.
StageMasks BarrierStageMasks(uint32_t before, uint32_t after, bool has_geometry_shaders,
                             bool exact);

// Maps -8..7 onto the device's range of sample coordinates.
VkSampleLocationEXT SampleLocation(RenderSampleLocation location, float min, float max);

uint64_t TicksToNanoseconds(uint64_t ticks, float nanoseconds_per_tick);

}  // namespace rhi
