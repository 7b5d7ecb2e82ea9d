/*
 * Builds the pipelines for full-screen copies and records draws with them. The two depth pipelines
 * have fixed formats and are made at construction, while resolve pipelines are made on first use
 * for each destination format.
 */
#include "native/backend/targets/copy_pipelines.h"

#include "native/backend/targets/target_shaders.h"

namespace sarn::native {

// The vertex shader has to be initialised before the depth pipelines, because Create() reads it.
CopyPipelines::CopyPipelines(const DeviceObjects& objects)
    : objects_(objects),
      vertex_shader_(CreateShader(objects, TargetShader::kFullScreen)),
      resolve_shader_(CreateShader(objects, TargetShader::kResolve)),
      depth_pipeline_(
          Create(CreateShader(objects, TargetShader::kDepth).get(), rhi::RenderFormat::R32_FLOAT)),
      depth_pack_pipeline_(Create(CreateShader(objects, TargetShader::kDepthPack).get(),
                                  rhi::RenderFormat::R8G8B8A8_UNORM)) {}

const rhi::RenderPipeline* CopyPipelines::ResolvePipeline(rhi::RenderFormat destination) {
  // A pipeline that failed stays in the map as null, so its format is not tried again.
  const auto [entry, is_new] = resolve_pipelines_.try_emplace(destination);
  if (is_new) entry->second = Create(resolve_shader_.get(), destination);
  return entry->second.get();
}

void CopyPipelines::Draw(Frame& frame, const rhi::RenderPipeline& pipeline,
                         const rhi::RenderRect& rect, const PushConstants& constants) {
  frame.bound.BindGlobalSets(frame.list, objects_);
  frame.list.setPipeline(&pipeline);
  frame.list.setGraphicsPushConstants(0, &constants, 0, sizeof constants);
  DrawOver(frame.list, rect);
  // The pipeline and constants were set directly on the list, so the tracked state no longer
  // describes it.
  frame.bound.ForgetPass();
}

std::unique_ptr<rhi::RenderPipeline> CopyPipelines::Create(const rhi::RenderShader* pixel_shader,
                                                           rhi::RenderFormat format) const {
  if (!vertex_shader_ || !pixel_shader) return nullptr;
  rhi::RenderGraphicsPipelineDesc desc = objects_.FullScreenPipelineDesc(pixel_shader, format);
  desc.vertexShader = vertex_shader_.get();
  return objects_.device.createGraphicsPipeline(desc);
}

}  // namespace sarn::native
