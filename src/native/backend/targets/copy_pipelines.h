#pragma once

#include <cstdint>
#include <map>
#include <memory>

#include "native/backend/frame/device_objects.h"
#include "native/backend/frame/frame.h"

namespace sarn::native {

// PushConstants::mode of the copy shaders; 0 copies unchanged.
inline constexpr uint32_t kColorModeFloat10 = 1;     // Colours become their 7e3 codes / 1023.
inline constexpr uint32_t kColorModeDoubleSize = 3;  // Each source texel covers 2 x 2 pixels.
inline constexpr uint32_t kDepthModeFloat24 = 2;     // Depths lose what 20e4 cannot hold.
inline constexpr uint32_t kPackModeFloat24 = 1;      // Depths are packed as 20e4 codes.

// Full-screen draws that copy a bindless texture into the one colour attachment of a pass. Every
// pipeline is null when it could not be made. Render thread only.
class CopyPipelines {
 public:
  explicit CopyPipelines(const DeviceObjects& objects);

  const rhi::RenderPipeline* ResolvePipeline(rhi::RenderFormat destination);
  // Depth into R32_FLOAT.
  const rhi::RenderPipeline* depth_pipeline() const { return depth_pipeline_.get(); }
  // Depth and stencil into R8G8B8A8_UNORM.
  const rhi::RenderPipeline* depth_pack_pipeline() const { return depth_pack_pipeline_.get(); }

  // Inside the pass; `rect` is the part of the attachment to fill.
  void Draw(Frame& frame, const rhi::RenderPipeline& pipeline, const rhi::RenderRect& rect,
            const PushConstants& constants);

 private:
  std::unique_ptr<rhi::RenderPipeline> Create(const rhi::RenderShader* pixel_shader,
                                              rhi::RenderFormat format) const;

  const DeviceObjects& objects_;
  std::unique_ptr<rhi::RenderShader> vertex_shader_;
  std::unique_ptr<rhi::RenderShader> resolve_shader_;
  std::unique_ptr<rhi::RenderPipeline> depth_pipeline_;
  std::unique_ptr<rhi::RenderPipeline> depth_pack_pipeline_;
  std::map<rhi::RenderFormat, std::unique_ptr<rhi::RenderPipeline>> resolve_pipelines_;
};

}  // namespace sarn::native
