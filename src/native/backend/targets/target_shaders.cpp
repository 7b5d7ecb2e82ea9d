/*
 * Holds the SPIR-V modules that clear and copy render targets, and builds the layouts, pipelines,
 * dispatches and draws around them. A TargetShader value is the index into the module table. For
 * work on one attachment of a pass, DescribePipelineFor() gives a description that writes nothing,
 * to be completed by the caller, and AttachmentPipelineKey() a number to tell such pipelines
 * apart.
 */
#include "native/backend/targets/target_shaders.h"

#include <array>

namespace sarn::native {
namespace {

// Has to agree with the workgroup size of the compute shaders, as DispatchOver() divides by it.
constexpr uint32_t kGroupEdge = 8;

constexpr uint32_t kFullScreenVs[] = {
#include "spirv/full_screen.vert.inc"
};
constexpr uint32_t kClearPs[] = {
#include "spirv/clear.frag.inc"
};
constexpr uint32_t kResolvePs[] = {
#include "spirv/resolve.frag.inc"
};
constexpr uint32_t kDepthPs[] = {
#include "spirv/depth.frag.inc"
};
constexpr uint32_t kDepthPackPs[] = {
#include "spirv/depth_pack.frag.inc"
};
constexpr uint32_t kResolveCs[] = {
#include "spirv/resolve.comp.inc"
};
constexpr uint32_t kResolveMemoryCs[] = {
#include "spirv/resolve_memory.comp.inc"
};
constexpr uint32_t kInPassPs0[] = {
#include "spirv/resolve_in_pass0.frag.inc"
};
constexpr uint32_t kInPassPs1[] = {
#include "spirv/resolve_in_pass1.frag.inc"
};
constexpr uint32_t kInPassPs2[] = {
#include "spirv/resolve_in_pass2.frag.inc"
};
constexpr uint32_t kInPassPs3[] = {
#include "spirv/resolve_in_pass3.frag.inc"
};

// In the order of TargetShader.
constexpr std::span<const uint32_t> kModules[] = {
    kFullScreenVs,    kClearPs,   kResolvePs, kDepthPs,   kDepthPackPs, kResolveCs,
    kResolveMemoryCs, kInPassPs0, kInPassPs1, kInPassPs2, kInPassPs3};

}  // namespace

std::unique_ptr<rhi::RenderShader> CreateShader(const DeviceObjects& objects, TargetShader shader) {
  // Unchecked index: a new enumerator needs its module at the same place in kModules.
  return objects.CreateShader(kModules[static_cast<size_t>(shader)]);
}

std::unique_ptr<rhi::RenderPipelineLayout> CreateLayout(
    rhi::RenderDevice& device, std::span<const rhi::RenderDescriptorSetDesc> sets,
    uint32_t push_constant_bytes, uint32_t stages) {
  const rhi::RenderPushConstantRange range = {.size = push_constant_bytes, .stageFlags = stages};
  std::unique_ptr<rhi::RenderPipelineLayout> layout =
      device.createPipelineLayout({&range, 1, sets.data(), static_cast<uint32_t>(sets.size())});
  return rhi::IsValid(layout.get()) ? std::move(layout) : nullptr;
}

std::unique_ptr<rhi::RenderPipeline> CreateComputePipeline(const DeviceObjects& objects,
                                                           const rhi::RenderPipelineLayout* layout,
                                                           TargetShader shader) {
  // The module is needed only while the pipeline is being created and is freed on return.
  const std::unique_ptr<rhi::RenderShader> module = CreateShader(objects, shader);
  if (!layout || !module) return nullptr;
  return objects.device.createComputePipeline(
      {.pipelineLayout = layout, .computeShader = module.get()});
}

void DispatchOver(rhi::RenderCommandList& list, uint32_t width, uint32_t height) {
  // 1280x720 takes 160x90 groups, but a width of 1281 takes 161. Invocations of the last groups
  // can therefore lie outside the area.
  list.dispatch(DivideRoundingUp(width, kGroupEdge), DivideRoundingUp(height, kGroupEdge), 1);
}

uint64_t AttachmentPipelineKey(const TargetSet& pass, uint32_t attachment) {
  uint64_t key = 0;
  // Each value takes one byte, the latest lowest: attachment 1, MSAA code 0 and a depth target
  // give 0x010001 before the formats follow. With four colour slots that makes seven of the eight
  // bytes.
  const auto append_byte = [&](auto value) { key = key << 8 | static_cast<uint8_t>(value); };
  append_byte(attachment);
  append_byte(pass.Base()->surface.msaa);
  append_byte(pass.depth != nullptr);
  for (const RenderTarget* color : pass.colors) {
    // An empty slot still adds its byte, so a format keeps its position and the same formats in
    // other slots give another key.
    append_byte(color ? color->format : rhi::RenderFormat::UNKNOWN);
  }
  return key;
}

rhi::RenderGraphicsPipelineDesc DescribePipelineFor(const TargetSet& pass) {
  rhi::RenderGraphicsPipelineDesc desc;
  desc.multisampling.sampleCount = pass.Base()->SampleCount();
  desc.renderTargetCount = pass.color_count;
  for (uint32_t i = 0; i < pass.color_count; ++i) {
    desc.renderTargetFormat[i] = pass.colors[i]->format;
    // The other attachments of the pass must survive the draw, so a caller enables the mask just
    // for the one it writes.
    desc.renderTargetBlend[i].writeMask = 0;
  }
  if (pass.depth) desc.depthTargetFormat = pass.depth->format;
  return desc;
}

void DrawOver(rhi::RenderCommandList& list, const rhi::RenderRect& rect, uint32_t attachments) {
  const rhi::RenderViewport viewport = {.x = static_cast<float>(rect.left),
                                        .y = static_cast<float>(rect.top),
                                        .width = static_cast<float>(rect.right - rect.left),
                                        .height = static_cast<float>(rect.bottom - rect.top)};
  // Every attachment gets the same viewport and scissor. The arrays hold four, so `attachments`
  // must not exceed 4.
  list.setViewports(std::array{viewport, viewport, viewport, viewport}.data(), attachments);
  list.setScissors(std::array{rect, rect, rect, rect}.data(), attachments);
  // One triangle covers the whole viewport by reaching past its edges; the scissor keeps the draw
  // inside `rect`.
  list.drawInstanced(3, 1, 0, 0);
}

}  // namespace sarn::native
