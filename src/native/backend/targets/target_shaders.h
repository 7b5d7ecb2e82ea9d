// The shaders that clear and copy render targets, and what their draws and dispatches share.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "native/backend/targets/render_target.h"

namespace sarn::native {

enum class TargetShader {
  kFullScreen,
  kClear,
  kResolve,
  kDepth,
  kDepthPack,
  kResolveCompute,
  kResolveMemory,
  kResolveInPass0,  // And one for each further colour attachment.
  kResolveInPass1,
  kResolveInPass2,
  kResolveInPass3,
};

// Null when the device refuses the module.
std::unique_ptr<rhi::RenderShader> CreateShader(const DeviceObjects& objects, TargetShader shader);

// A layout of the given sets with one range of push constants. Null on failure.
std::unique_ptr<rhi::RenderPipelineLayout> CreateLayout(
    rhi::RenderDevice& device, std::span<const rhi::RenderDescriptorSetDesc> sets,
    uint32_t push_constant_bytes, uint32_t stages);

// Null on failure, and without a layout.
std::unique_ptr<rhi::RenderPipeline> CreateComputePipeline(const DeviceObjects& objects,
                                                           const rhi::RenderPipelineLayout* layout,
                                                           TargetShader shader);

// One invocation of a compute shader per texel, at least.
void DispatchOver(rhi::RenderCommandList& list, uint32_t width, uint32_t height);

// Names what a pipeline that acts on one attachment of a pass must agree on with that pass.
uint64_t AttachmentPipelineKey(const TargetSet& pass, uint32_t attachment);

// A pipeline without shaders that fits the pass, tests nothing and writes no attachment.
rhi::RenderGraphicsPipelineDesc DescribePipelineFor(const TargetSet& pass);

// Draws the kFullScreen triangle over exactly `rect`, in a pass with that many colour attachments.
void DrawOver(rhi::RenderCommandList& list, const rhi::RenderRect& rect, uint32_t attachments = 1);

}  // namespace sarn::native
