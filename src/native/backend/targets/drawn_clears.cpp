/*
 * Clears one colour attachment of an open pass with a full-screen shader that takes the colour as
 * push constants, using a pipeline cached per pass layout and attachment.
 */
#include "native/backend/targets/drawn_clears.h"

#include "native/backend/targets/target_shaders.h"

namespace sarn::native {

DrawnClears::DrawnClears(const DeviceObjects& objects)
    : objects_(objects),
      vertex_shader_(CreateShader(objects, TargetShader::kFullScreen)),
      pixel_shader_(CreateShader(objects, TargetShader::kClear)) {}

bool DrawnClears::Clear(Frame& frame, const TargetSet& pass, uint32_t attachment,
                        rhi::RenderColor color, std::span<const rhi::RenderRect> rects) {
  const rhi::RenderPipeline* pipeline = Pipeline(pass, attachment);
  // Checked before anything is recorded, so the caller can clear in another way.
  if (!pipeline) return false;

  frame.bound.BindGlobalSets(frame.list, objects_);
  frame.list.setPipeline(pipeline);
  frame.list.setGraphicsPushConstants(0, &color, 0, sizeof color);
  if (rects.empty()) DrawOver(frame.list, pass.colors[attachment]->Bounds(), pass.color_count);
  for (const rhi::RenderRect& rect : rects) DrawOver(frame.list, rect, pass.color_count);
  // The pipeline and constants bypassed the tracked state, so later draws must set theirs again.
  frame.bound.ForgetPass();
  return true;
}

const rhi::RenderPipeline* DrawnClears::Pipeline(const TargetSet& pass, uint32_t attachment) {
  // A reference into the map, so the new pipeline is stored by assignment. A failed one stays null
  // and is tried again on the next call.
  std::unique_ptr<rhi::RenderPipeline>& pipeline =
      pipelines_[AttachmentPipelineKey(pass, attachment)];
  if (!pipeline && vertex_shader_ && pixel_shader_) {
    rhi::RenderGraphicsPipelineDesc desc = DescribePipelineFor(pass);
    desc.pipelineLayout = objects_.pipeline_layout.get();
    desc.vertexShader = vertex_shader_.get();
    desc.pixelShader = pixel_shader_.get();
    // Only the cleared attachment gets default blending, which is why the key includes its index.
    desc.renderTargetBlend[attachment] = {};
    pipeline = objects_.device.createGraphicsPipeline(desc);
  }
  return pipeline.get();
}

}  // namespace sarn::native
