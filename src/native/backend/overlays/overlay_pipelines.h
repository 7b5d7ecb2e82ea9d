#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <utility>

#include "native/backend/frame/frame.h"

namespace sarn::native {

enum class Overlay { kBlit, kBlitAlpha, kCounter, kMenu };

// The pipelines that draw onto the window's image, made when a format first needs one. Those that
// blit into the formats of the window's images and of read-backs are made at once, since without
// them there would be no picture. Render thread only.
class OverlayPipelines {
 public:
  explicit OverlayPipelines(const DeviceObjects& objects);

  // Whether the blits made at once exist.
  bool IsUsable() const { return usable_; }

  // Binds the pipeline, its layout and the bindless arrays. False, with nothing bound, when the
  // device refuses it.
  bool Bind(Frame& frame, Overlay overlay, rhi::RenderFormat format);

 private:
  std::unique_ptr<rhi::RenderPipeline> Create(Overlay overlay, rhi::RenderFormat format) const;

  const DeviceObjects& objects_;
  bool usable_ = true;
  std::map<std::pair<Overlay, rhi::RenderFormat>, std::unique_ptr<rhi::RenderPipeline>> pipelines_;
};

}  // namespace sarn::native
