#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <unordered_map>

#include "native/backend/frame/frame.h"
#include "native/backend/targets/render_target.h"

namespace sarn::native {

// Clears a colour attachment by drawing over it, for drivers that restart the render pass at an
// attachment clear. Render thread only.
class DrawnClears {
 public:
  explicit DrawnClears(const DeviceObjects& objects);

  // `pass` is open; no rectangles means the whole attachment. False, with nothing recorded, when
  // there is no pipeline for it.
  bool Clear(Frame& frame, const TargetSet& pass, uint32_t attachment, rhi::RenderColor color,
             std::span<const rhi::RenderRect> rects);

 private:
  const rhi::RenderPipeline* Pipeline(const TargetSet& pass, uint32_t attachment);

  const DeviceObjects& objects_;
  std::unique_ptr<rhi::RenderShader> vertex_shader_;
  std::unique_ptr<rhi::RenderShader> pixel_shader_;
  std::unordered_map<uint64_t, std::unique_ptr<rhi::RenderPipeline>> pipelines_;
};

}  // namespace sarn::native
