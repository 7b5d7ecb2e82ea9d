/*
 * Records copy and resolve commands into the frame's command list, each after the layout
 * transitions it needs. Neither function returns the source to its former layout, so whoever uses
 * it next has to transition it.
 */
#include "native/backend/targets/transfers.h"

namespace sarn::native {

void CopyRect(Frame& frame, RenderPasses& passes, RenderTarget& source, RenderTarget& destination,
              const rhi::RenderRect& rect) {
  using Location = rhi::RenderTextureCopyLocation;
  passes.Transition(frame, source, rhi::RenderTextureLayout::COPY_SOURCE);
  passes.Transition(frame, destination, rhi::RenderTextureLayout::COPY_DEST);
  // The box selects the source texels, and left and top are passed again as the destination
  // position, so the rectangle lands at the same coordinates.
  const rhi::RenderBox box = {
      .left = rect.left, .top = rect.top, .right = rect.right, .bottom = rect.bottom};
  frame.list.copyTextureRegion(Location::Subresource(destination.texture.get()),
                               Location::Subresource(source.texture.get()), rect.left, rect.top, 0,
                               &box);
}

void ResolveSamples(Frame& frame, RenderPasses& passes, RenderTarget& source,
                    const rhi::RenderRect& rect, Image& destination, int32_t x, int32_t y) {
  passes.Transition(frame, source, rhi::RenderTextureLayout::RESOLVE_SOURCE);
  passes.Transition(frame, destination, rhi::RenderTextureLayout::RESOLVE_DEST);
  frame.list.resolveTextureRegion(destination.texture.get(), x, y, source.texture.get(), &rect);
  passes.Transition(frame, destination, rhi::RenderTextureLayout::SHADER_READ);
}

}  // namespace sarn::native
