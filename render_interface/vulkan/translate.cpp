/*
 * Turns the render interface's enumerations, flags and descriptions into Vulkan's values.
 * Enumerations go through Lookup where the order differs from Vulkan's and through OneBelow where
 * it matches, and both take 1 as the first enumerator. These conversions lean on enumerator order,
 * so moving or inserting an enumerator without changing its table or bound gives wrong Vulkan
 * values with no error. Flags are mapped row by row, and bits without a row are dropped. The
 * functions work from their arguments alone and keep no state.
 */
#include "render_interface/vulkan/translate.h"

#include <initializer_list>

namespace rhi {
namespace {

// The table's first entry stands for enumerator 1.
template <typename Enum, typename Vk>
std::optional<Vk> Lookup(Enum value, std::initializer_list<Vk> table) {
  // Zero wraps to 4294967295, so the one test below refuses it together with values past the end.
  const uint32_t index = static_cast<uint32_t>(value) - 1;
  if (index >= table.size()) return std::nullopt;
  return table.begin()[index];
}

// For enumerations that are Vulkan's, up to `last`, plus one.
template <typename Enum, typename Vk>
std::optional<Vk> OneBelow(Enum value, Vk last) {
  // Zero wraps and is refused, as in Lookup. With VK_FILTER_LINEAR, which is 1, as the last, 1
  // gives nearest, 2 gives linear, and 3 becomes 2 and is refused.
  const uint32_t number = static_cast<uint32_t>(value) - 1;
  if (number > static_cast<uint32_t>(last)) return std::nullopt;
  return static_cast<Vk>(number);
}

// One of our bits may stand for several of Vulkan's, as GRAPHICS does in PipelineStages.
struct FlagRow {
  uint32_t ours;
  VkFlags vulkan;
};

VkFlags MapFlags(uint32_t flags, std::initializer_list<FlagRow> table) {
  VkFlags mapped = 0;
  for (const FlagRow& row : table) {
    // Rows add up, so flags whose Vulkan bits overlap simply merge.
    if (flags & row.ours) mapped |= row.vulkan;
  }
  return mapped;
}

VkComponentSwizzle Swizzle(RenderSwizzle swizzle) {
  // Up to A the numbers must equal Vulkan's, as they are cast unchanged. Anything beyond becomes
  // identity, which leaves the channel as it is.
  return swizzle <= RenderSwizzle::A ? static_cast<VkComponentSwizzle>(swizzle)
                                     : VK_COMPONENT_SWIZZLE_IDENTITY;
}

// The heap sets the direction of copies: upload memory is only their source, readback memory only
// their destination, and the other two heaps can be both.
VkBufferUsageFlags TransferUsage(RenderHeapType heap) {
  switch (heap) {
    case RenderHeapType::DEFAULT:
    case RenderHeapType::GPU_UPLOAD:
      return VK_BUFFER_USAGE_TRANSFER_SRC_BIT | VK_BUFFER_USAGE_TRANSFER_DST_BIT;
    case RenderHeapType::UPLOAD:
      return VK_BUFFER_USAGE_TRANSFER_SRC_BIT;
    case RenderHeapType::READBACK:
      return VK_BUFFER_USAGE_TRANSFER_DST_BIT;
    default:
      return 0;
  }
}

VkPipelineStageFlags PipelineStages(uint32_t stages, bool has_geometry_shaders) {
  // Covers depth tests and colour output besides the shader. The swap chain relies on this when it
  // notes PIXEL on an acquired image, whose semaphore holds back colour output.
  constexpr VkFlags kPixel =
      VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT | VK_PIPELINE_STAGE_EARLY_FRAGMENT_TESTS_BIT |
      VK_PIPELINE_STAGE_LATE_FRAGMENT_TESTS_BIT | VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT;
  VkFlags graphics = kPixel | VK_PIPELINE_STAGE_DRAW_INDIRECT_BIT |
                     VK_PIPELINE_STAGE_VERTEX_INPUT_BIT | VK_PIPELINE_STAGE_VERTEX_SHADER_BIT;
  // Vulkan forbids this stage bit on a device whose geometry shader feature is off.
  if (has_geometry_shaders) graphics |= VK_PIPELINE_STAGE_GEOMETRY_SHADER_BIT;
  // COPY includes the host stage, so a barrier on it also orders the processor's access to mapped
  // memory. PIXEL is a subset of GRAPHICS and adds nothing beside it.
  return MapFlags(stages, {{RenderBarrierStages::GRAPHICS, graphics},
                           {RenderBarrierStages::COMPUTE, VK_PIPELINE_STAGE_COMPUTE_SHADER_BIT},
                           {RenderBarrierStages::COPY,
                            VK_PIPELINE_STAGE_TRANSFER_BIT | VK_PIPELINE_STAGE_HOST_BIT},
                           {RenderBarrierStages::PIXEL, kPixel}});
}

}  // namespace

VkImageLayout toVk(RenderTextureLayout layout) {
  // The sixth and eighth enumerators share the transfer source layout, and the seventh and ninth
  // the destination layout. An unknown value becomes UNDEFINED instead of an empty result; as the
  // old layout of a barrier, that lets the driver discard the contents.
  return Lookup(layout, {VK_IMAGE_LAYOUT_GENERAL, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL,
                         VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL,
                         VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL,
                         VK_IMAGE_LAYOUT_DEPTH_STENCIL_READ_ONLY_OPTIMAL,
                         VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL,
                         VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL,
                         VK_IMAGE_LAYOUT_PRESENT_SRC_KHR})
      .value_or(VK_IMAGE_LAYOUT_UNDEFINED);
}

VkComponentMapping toVk(RenderComponentMapping mapping) {
  return {Swizzle(mapping.r), Swizzle(mapping.g), Swizzle(mapping.b), Swizzle(mapping.a)};
}

std::optional<VkFilter> toVk(RenderFilter filter) { return OneBelow(filter, VK_FILTER_LINEAR); }

std::optional<VkSamplerMipmapMode> toVk(RenderMipmapMode mode) {
  return OneBelow(mode, VK_SAMPLER_MIPMAP_MODE_LINEAR);
}

std::optional<VkSamplerAddressMode> toVk(RenderTextureAddressMode mode) {
  // The bound is Vulkan's 4, so 1 to 5 are accepted.
  return OneBelow(mode, VK_SAMPLER_ADDRESS_MODE_MIRROR_CLAMP_TO_EDGE);
}

std::optional<VkBorderColor> toVk(RenderBorderColor color) {
  // Vulkan puts integer colours between these, so subtracting one would go wrong: enumerator 2
  // must give opaque black, which is Vulkan's 2, not 1.
  return Lookup(color, {VK_BORDER_COLOR_FLOAT_TRANSPARENT_BLACK, VK_BORDER_COLOR_FLOAT_OPAQUE_BLACK,
                        VK_BORDER_COLOR_FLOAT_OPAQUE_WHITE});
}

std::optional<VkCompareOp> toVk(RenderComparisonFunction function) {
  // Vulkan counts from never at 0 to always at 7, so 1 to 8 are accepted.
  return OneBelow(function, VK_COMPARE_OP_ALWAYS);
}

std::optional<VkStencilOp> toVk(RenderStencilOp op) {
  return OneBelow(op, VK_STENCIL_OP_DECREMENT_AND_WRAP);
}

std::optional<VkBlendFactor> toVk(RenderBlendFactor factor) {
  // The order leaves Vulkan's at the fifth entry: source alpha here, where Vulkan's fifth factor
  // is destination colour.
  return Lookup(factor, {VK_BLEND_FACTOR_ZERO, VK_BLEND_FACTOR_ONE, VK_BLEND_FACTOR_SRC_COLOR,
                         VK_BLEND_FACTOR_ONE_MINUS_SRC_COLOR, VK_BLEND_FACTOR_SRC_ALPHA,
                         VK_BLEND_FACTOR_ONE_MINUS_SRC_ALPHA, VK_BLEND_FACTOR_DST_ALPHA,
                         VK_BLEND_FACTOR_ONE_MINUS_DST_ALPHA, VK_BLEND_FACTOR_DST_COLOR,
                         VK_BLEND_FACTOR_ONE_MINUS_DST_COLOR, VK_BLEND_FACTOR_SRC_ALPHA_SATURATE,
                         VK_BLEND_FACTOR_CONSTANT_COLOR, VK_BLEND_FACTOR_ONE_MINUS_CONSTANT_COLOR,
                         VK_BLEND_FACTOR_SRC1_COLOR, VK_BLEND_FACTOR_ONE_MINUS_SRC1_COLOR,
                         VK_BLEND_FACTOR_SRC1_ALPHA, VK_BLEND_FACTOR_ONE_MINUS_SRC1_ALPHA});
}

std::optional<VkBlendOp> toVk(RenderBlendOp op) { return OneBelow(op, VK_BLEND_OP_MAX); }

std::optional<VkLogicOp> toVk(RenderLogicOp op) {
  // The order leaves Vulkan's at the second entry: set here, where Vulkan has and.
  return Lookup(
      op, {VK_LOGIC_OP_CLEAR, VK_LOGIC_OP_SET, VK_LOGIC_OP_COPY, VK_LOGIC_OP_COPY_INVERTED,
           VK_LOGIC_OP_NO_OP, VK_LOGIC_OP_INVERT, VK_LOGIC_OP_AND, VK_LOGIC_OP_NAND, VK_LOGIC_OP_OR,
           VK_LOGIC_OP_NOR, VK_LOGIC_OP_XOR, VK_LOGIC_OP_EQUIVALENT, VK_LOGIC_OP_AND_REVERSE,
           VK_LOGIC_OP_AND_INVERTED, VK_LOGIC_OP_OR_REVERSE, VK_LOGIC_OP_OR_INVERTED});
}

std::optional<VkCullModeFlagBits> toVk(RenderCullMode mode) {
  // Gives none, front and back for 1, 2 and 3. A value of 4 would mean front and back together,
  // and is refused.
  return OneBelow(mode, VK_CULL_MODE_BACK_BIT);
}

std::optional<VkPrimitiveTopology> toVk(RenderPrimitiveTopology topology) {
  // Stops at the triangle fan, so Vulkan's adjacency and patch topologies, which follow it, are
  // refused.
  return OneBelow(topology, VK_PRIMITIVE_TOPOLOGY_TRIANGLE_FAN);
}

std::optional<VkVertexInputRate> toVk(RenderInputRate rate) {
  return OneBelow(rate, VK_VERTEX_INPUT_RATE_INSTANCE);
}

std::optional<VkDescriptorType> toVk(RenderDescriptorRangeType type) {
  // Entries seven to ten are all storage buffers, so a Vulkan type does not lead back to a single
  // range type.
  return Lookup(type,
                {VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER, VK_DESCRIPTOR_TYPE_UNIFORM_TEXEL_BUFFER,
                 VK_DESCRIPTOR_TYPE_STORAGE_TEXEL_BUFFER, VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE,
                 VK_DESCRIPTOR_TYPE_STORAGE_IMAGE, VK_DESCRIPTOR_TYPE_SAMPLER,
                 VK_DESCRIPTOR_TYPE_STORAGE_BUFFER, VK_DESCRIPTOR_TYPE_STORAGE_BUFFER,
                 VK_DESCRIPTOR_TYPE_STORAGE_BUFFER, VK_DESCRIPTOR_TYPE_STORAGE_BUFFER,
                 VK_DESCRIPTOR_TYPE_ACCELERATION_STRUCTURE_KHR, VK_DESCRIPTOR_TYPE_INPUT_ATTACHMENT,
                 VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER_DYNAMIC});
}

VkShaderStageFlags ShaderStages(uint32_t render_shader_stage_flags) {
  using Stage = RenderShaderStageFlags;
  return MapFlags(render_shader_stage_flags,
                  {{Stage::VERTEX, VK_SHADER_STAGE_VERTEX_BIT},
                   {Stage::GEOMETRY, VK_SHADER_STAGE_GEOMETRY_BIT},
                   {Stage::PIXEL, VK_SHADER_STAGE_FRAGMENT_BIT},
                   {Stage::COMPUTE, VK_SHADER_STAGE_COMPUTE_BIT},
                   {Stage::RAYGEN, VK_SHADER_STAGE_RAYGEN_BIT_KHR},
                   {Stage::ANY_HIT, VK_SHADER_STAGE_ANY_HIT_BIT_KHR},
                   {Stage::CLOSEST_HIT, VK_SHADER_STAGE_CLOSEST_HIT_BIT_KHR},
                   {Stage::MISS, VK_SHADER_STAGE_MISS_BIT_KHR},
                   {Stage::CALLABLE, VK_SHADER_STAGE_CALLABLE_BIT_KHR}});
}

VkBufferUsageFlags BufferUsage(const RenderBufferDesc& desc, bool has_device_addresses) {
  using Flag = RenderBufferFlags;
  VkBufferUsageFlags usage =
      TransferUsage(desc.heapType) |
      MapFlags(desc.flags, {{Flag::VERTEX, VK_BUFFER_USAGE_VERTEX_BUFFER_BIT},
                            {Flag::INDEX, VK_BUFFER_USAGE_INDEX_BUFFER_BIT},
                            {Flag::STORAGE, VK_BUFFER_USAGE_STORAGE_BUFFER_BIT},
                            {Flag::CONSTANT, VK_BUFFER_USAGE_UNIFORM_BUFFER_BIT},
                            {Flag::FORMATTED, VK_BUFFER_USAGE_UNIFORM_TEXEL_BUFFER_BIT}});
  // Storage texel use takes both flags. FORMATTED alone gives a uniform texel buffer, and STORAGE
  // alone a plain storage buffer.
  if ((desc.flags & Flag::FORMATTED) && (desc.flags & Flag::STORAGE)) {
    usage |= VK_BUFFER_USAGE_STORAGE_TEXEL_BUFFER_BIT;
  }
  // Constant buffers get an address without asking for one. Vulkan accepts this bit only where the
  // feature is on, hence the first test.
  if (has_device_addresses && (desc.flags & (Flag::CONSTANT | Flag::DEVICE_ADDRESS))) {
    usage |= VK_BUFFER_USAGE_SHADER_DEVICE_ADDRESS_BIT;
  }
  return usage;
}

VkImageUsageFlags ImageUsage(uint32_t render_texture_flags, bool color_input_attachments) {
  using Flag = RenderTextureFlags;
  VkFlags target = VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT;
  // Tied to RENDER_TARGET, so depth targets do not become input attachments through this switch.
  if (color_input_attachments) target |= VK_IMAGE_USAGE_INPUT_ATTACHMENT_BIT;
  // Copying and sampling are granted to every texture, whatever its flags.
  return MapFlags(render_texture_flags,
                  {{Flag::RENDER_TARGET, target},
                   {Flag::DEPTH_TARGET, VK_IMAGE_USAGE_DEPTH_STENCIL_ATTACHMENT_BIT},
                   {Flag::STORAGE, VK_IMAGE_USAGE_STORAGE_BIT}}) |
         VK_IMAGE_USAGE_TRANSFER_SRC_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT |
         VK_IMAGE_USAGE_SAMPLED_BIT;
}

StageMasks BarrierStageMasks(uint32_t before, uint32_t after, bool has_geometry_shaders,
                             bool exact) {
  StageMasks masks = {PipelineStages(before, has_geometry_shaders),
                      PipelineStages(after, has_geometry_shaders)};
  // Vulkan's original barriers need a nonempty mask on both sides, so an empty one gets the stage
  // that costs nothing: top of pipe as a source waits for no work, and bottom of pipe as a
  // destination holds none back. Without exact they are added to the other stages too.
  if (!exact || masks.source == 0) masks.source |= VK_PIPELINE_STAGE_TOP_OF_PIPE_BIT;
  if (!exact || masks.destination == 0) masks.destination |= VK_PIPELINE_STAGE_BOTTOM_OF_PIPE_BIT;
  return masks;
}

VkSampleLocationEXT SampleLocation(RenderSampleLocation location, float min, float max) {
  // Spreads the 16 steps from -8 to 7 evenly over min to max, both ends included. With 0 and
  // 0.9375, -8 gives 0, 0 gives 8 * 0.9375 / 15 = 0.5, and 7 gives 0.9375.
  const auto place = [&](int8_t at) { return min + static_cast<float>(at + 8) * (max - min) / 15; };
  return {place(location.x), place(location.y)};
}

uint64_t TicksToNanoseconds(uint64_t ticks, float nanoseconds_per_tick) {
  // Fixed point, since a double would lose the low bits of a large tick count.
  constexpr int kFractionBits = 16;
  // The product can outgrow 64 bits: at 1 ns per tick it does so from 2^48 ticks, about 78 hours.
  __extension__ using Wide = unsigned __int128;
  // A period of 1.5 ns becomes 98304, so 10 ticks give 983040, and shifting by 16 gives 15 ns. The
  // shift drops any fraction of a nanosecond.
  const auto period = static_cast<uint64_t>(nanoseconds_per_tick * (1 << kFractionBits));
  return static_cast<uint64_t>(Wide{ticks} * period >> kFractionBits);
}

}  // namespace rhi
