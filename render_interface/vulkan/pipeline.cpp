/*
 * Builds compute and graphics pipelines from the renderer's descriptions. Both CreatePipeline
 * overloads check the layout and shaders, pack the specialization constants, fill a Vulkan create
 * info and hand it to Compile. The graphics one also checks targets and sample count against the
 * device, translates the fixed state and makes a render pass for the pipeline to be compiled
 * against. A failed step returns null, and what was made before it is released by its owner. The
 * create infos point into locals such as the constants and stages, which must live until Compile
 * returns.
 */
#include "render_interface/vulkan/pipeline.h"

#include <algorithm>
#include <bit>
#include <span>

#include "render_interface/switches.h"
#include "render_interface/vulkan/descriptors.h"
#include "render_interface/vulkan/graphics_state.h"
#include "render_interface/vulkan/shader.h"
#include "render_interface/vulkan/translate.h"

namespace rhi {
namespace {

// Packs constants in the form Vulkan wants: a table of ids and offsets beside a block of values.
// info_ points into the vectors of this very object, so a copy would still refer to the source's
// storage.
class Specialization {
 public:
  Specialization(const RenderSpecConstant* constants, uint32_t count) {
    for (const RenderSpecConstant& constant : std::span(constants, count)) {
      // The offset is taken before the value is pushed, so it is where the value will land: two
      // constants get offsets 0 and 4, and the block is 8 bytes long.
      entries_.push_back({constant.index, CountOf(values_) * kValueSize, kValueSize});
      values_.push_back(constant.value);
    }
    // Filled after the loop, since push_back can move the storage and leave earlier pointers
    // dangling.
    info_ = {count, entries_.data(), size_t{count} * kValueSize, values_.data()};
  }

  const VkSpecializationInfo* info() const { return entries_.empty() ? nullptr : &info_; }

 private:
  static constexpr uint32_t kValueSize = sizeof(uint32_t);

  std::vector<VkSpecializationMapEntry> entries_;
  std::vector<uint32_t> values_;
  VkSpecializationInfo info_;
};

bool HasSupportedTargets(const DeviceContext& context, const RenderGraphicsPipelineDesc& desc) {
  // Checked first because the count bounds the loop over formats here and, later, the writes
  // ShapeOf makes into an array of kMaxRenderTargets.
  if (desc.renderTargetCount > kMaxRenderTargets) {
    return Refuse("pipeline", "too many render targets");
  }
  const VkPhysicalDeviceLimits& limits = context.properties.limits;
  // Starts from the limit for passes without attachments. Colour targets replace it, while depth
  // and sample locations then narrow whatever is there.
  RenderSampleCounts sample_counts = limits.framebufferNoAttachmentsSampleCounts;
  bool formats_supported = true;
  if (desc.renderTargetCount > 0) sample_counts = limits.framebufferColorSampleCounts;
  for (const RenderFormat format : std::span(desc.renderTargetFormat, desc.renderTargetCount)) {
    formats_supported &= HasFeature(context, format, VK_FORMAT_FEATURE_COLOR_ATTACHMENT_BIT);
  }
  if (desc.depthTargetFormat != RenderFormat::UNKNOWN) {
    sample_counts &= limits.framebufferDepthSampleCounts;
    formats_supported &=
        HasFeature(context, desc.depthTargetFormat, VK_FORMAT_FEATURE_DEPTH_STENCIL_ATTACHMENT_BIT);
  }
  if (!formats_supported) return Refuse("pipeline", "unsupported target format");

  const RenderMultisampling& multisampling = desc.multisampling;
  if (multisampling.sampleLocationsEnabled) {
    constexpr RenderSampleCounts kUpTo16 = 0x1F;  // The description has no more locations.
    sample_counts &= context.sample_locations.sampleLocationSampleCounts & kUpTo16;
  }
  // A sample count has the same value as its Vulkan flag, so 4 can be tested against the mask
  // directly. The single-bit test comes first because 3 would otherwise pass by sharing a bit with
  // 1 or 2.
  if (!std::has_single_bit(multisampling.sampleCount) ||
      !(sample_counts & multisampling.sampleCount)) {
    return Refuse("pipeline", "unsupported sample count");
  }
  return true;
}

// Load operations and read-only depth keep their defaults, because Vulkan ignores load operations
// and layouts when it compares passes. Formats, sample count and the input attachment setting do
// count and must match the framebuffer's.
RenderPassShape ShapeOf(const RenderGraphicsPipelineDesc& desc) {
  RenderPassShape shape = {.color_count = desc.renderTargetCount,
                           .depth_format = toVk(desc.depthTargetFormat),
                           .samples = desc.multisampling.sampleCount,
                           .color_input_attachments = g_colorInputAttachments};
  for (uint32_t i = 0; i < shape.color_count; ++i) {
    shape.color_formats[i] = toVk(desc.renderTargetFormat[i]);
  }
  return shape;
}

// Empty when a shader that is given is invalid.
std::vector<VkPipelineShaderStageCreateInfo> Stages(const RenderGraphicsPipelineDesc& desc,
                                                    const Specialization& constants) {
  std::vector<VkPipelineShaderStageCreateInfo> stages;
  for (const auto& [shader, stage] : {std::pair(desc.vertexShader, VK_SHADER_STAGE_VERTEX_BIT),
                                      std::pair(desc.geometryShader, VK_SHADER_STAGE_GEOMETRY_BIT),
                                      std::pair(desc.pixelShader, VK_SHADER_STAGE_FRAGMENT_BIT)}) {
    if (shader == nullptr) continue;
    // Drops the stages already gathered, so a pipeline is not built with one missing. A
    // description with no shaders also ends up empty, and CreatePipeline refuses both the same
    // way.
    if (!shader->isValid()) return {};
    stages.push_back(static_cast<const VulkanShader*>(shader)->Stage(stage, constants.info()));
  }
  return stages;
}

// Serves both kinds of pipeline, since the two Vulkan functions differ only in the type of their
// create info. `call` names the function for Succeeded.
template <typename Function, typename Info>
OwnedPipeline Compile(const DeviceContext& context, Function create, const Info& info,
                      const char* call) {
  VkPipeline pipeline = VK_NULL_HANDLE;
  if (!Succeeded(create(context.vk, context.pipeline_cache, 1, &info, nullptr, &pipeline), call)) {
    return {};
  }
  return {context.vk, pipeline};
}

}  // namespace

std::unique_ptr<VulkanPipeline> CreatePipeline(const DeviceContext& context,
                                               const RenderComputePipelineDesc& desc) {
  const auto* layout = Usable<const VulkanPipelineLayout>(desc.pipelineLayout);
  const auto* shader = Usable<const VulkanShader>(desc.computeShader);
  if (layout == nullptr || shader == nullptr) return nullptr;
  const Specialization constants(desc.specConstants, desc.specConstantCount);
  const VkComputePipelineCreateInfo info = {
      .sType = VK_STRUCTURE_TYPE_COMPUTE_PIPELINE_CREATE_INFO,
      .stage = shader->Stage(VK_SHADER_STAGE_COMPUTE_BIT, constants.info()),
      .layout = layout->vk()};
  OwnedPipeline pipeline =
      Compile(context, vkCreateComputePipelines, info, "vkCreateComputePipelines");
  if (!pipeline) return nullptr;
  return std::make_unique<VulkanPipeline>(VK_PIPELINE_BIND_POINT_COMPUTE, std::move(pipeline));
}

std::unique_ptr<VulkanPipeline> CreatePipeline(const DeviceContext& context,
                                               const RenderGraphicsPipelineDesc& desc) {
  const auto* layout = Usable<const VulkanPipelineLayout>(desc.pipelineLayout);
  const Specialization constants(desc.specConstants, desc.specConstantCount);
  const std::vector<VkPipelineShaderStageCreateInfo> stages = Stages(desc, constants);
  if (layout == nullptr || stages.empty() || !HasSupportedTargets(context, desc)) return nullptr;
  const GraphicsState state(context, desc);
  if (!state.all_known()) {
    Refuse("pipeline", "unknown enumerator");
    return nullptr;
  }
  // ShapeOf relies on the target count having passed HasSupportedTargets. The pass is made before
  // the pipeline because the create info needs its handle.
  OwnedRenderPass pass = CreateRenderPass(context, ShapeOf(desc));
  if (!pass) return nullptr;

  VkGraphicsPipelineCreateInfo info = state.PipelineInfo();
  info.stageCount = CountOf(stages);
  info.pStages = stages.data();
  info.layout = layout->vk();
  info.renderPass = pass.get();
  OwnedPipeline pipeline =
      Compile(context, vkCreateGraphicsPipelines, info, "vkCreateGraphicsPipelines");
  if (!pipeline) return nullptr;
  // The pipeline keeps the pass it was compiled against, along with whether the layout has input
  // attachments, which is what PassTracker::Open needs to know before a draw.
  return std::make_unique<VulkanPipeline>(VK_PIPELINE_BIND_POINT_GRAPHICS, std::move(pipeline),
                                          std::move(pass), layout->HasInputAttachments());
}

}  // namespace rhi
