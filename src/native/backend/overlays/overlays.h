#pragma once

#include <cstdint>

#include "native/backend/frame/backend_client.h"
#include "native/backend/frame/image.h"
#include "native/backend/overlays/overlay_pipelines.h"
#include "native/backend/targets/render_passes.h"

struct ImDrawData;
struct ImDrawList;

namespace sarn::native {

// Draws the game's picture, the frame counter and the settings menu into the framebuffer that the
// caller has set, whose one target has `format`. Render thread only.
class Overlays {
 public:
  Overlays(const DeviceObjects& objects, ImageFactory& images, RenderPasses& passes,
           BackendClient& client)
      : pipelines_(objects), images_(images), passes_(passes), client_(client) {}

  // False when the blits that show the game's picture could not be made.
  bool IsUsable() const { return pipelines_.IsUsable(); }

  // Over the caller's viewport and scissor: the texture's colour, or its alpha as grey.
  void BlitTo(Frame& frame, uint32_t descriptor, rhi::RenderFormat format, bool alpha);
  void DrawCounter(Frame& frame, uint32_t value, int32_t x, int32_t y, uint32_t scale,
                   rhi::RenderFormat format);
  // Draws nothing until the client has handed over a font atlas.
  void DrawMenu(Frame& frame, const ImDrawData& data, rhi::RenderFormat format);

 private:
  void UploadFont(Frame& frame, const FontAtlas& atlas);
  void DrawMenuList(Frame& frame, const ImDrawData& data, const ImDrawList& list) const;

  OverlayPipelines pipelines_;
  ImageFactory& images_;
  RenderPasses& passes_;
  BackendClient& client_;
  Image font_;
};

}  // namespace sarn::native
