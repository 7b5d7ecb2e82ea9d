/*
 * Reproduces on the GPU what reading tiled memory row by row gives: the resolve is written to a
 * buffer in its guest layout, then copied from there as linear rows into an image.
 * LinearViewOfTiled() keeps one view per resolve address and refills it when the serial, pitch,
 * size or format differs. Fill() records the commands.
 */
#include "native/backend/textures/untiled_views.h"

#include "base/log.h"

namespace sarn::native {
namespace {

constexpr uint32_t kMaxReports = 20;

bool ReadsTiledAsLinear(const ResolvedTexture& resolved, const TextureFetch& fetch) {
  return fetch.Dimension() == GuestDimension::k2D && !fetch.Tiled() && resolved.fetch.Tiled() &&
         resolved.shape.IsSingleImage() && !resolved.from_depth;
}

bool Fits(const Image& image, const TextureFetch& fetch, rhi::RenderFormat format) {
  return image && image.texture_width == fetch.Width() && image.texture_height == fetch.Height() &&
         image.format == format;
}

}  // namespace

std::optional<uint32_t> UntiledViews::LinearViewOfTiled(Frame& frame, ResolvedTexture& resolved,
                                                        const TextureFetch& fetch) {
  if (!ReadsTiledAsLinear(resolved, fetch) || !writer_.available()) return std::nullopt;
  std::optional<GuestLayout> layout = GuestLayout::Of(resolved.shape, resolved.fetch);
  if (!layout) return std::nullopt;
  // The buffer feeds a host image, not guest memory, so the bytes of its texels are not swapped.
  layout->endian = GuestEndian::kNone;

  const uint32_t pitch = AlignedPitch(fetch, fetch.Width());
  // The product is taken in 64 bits and then shifted: a pitch of 1280 and a height of 720 at 4
  // bytes per texel give 921600 << 2 = 3686400 bytes. If that exceeded the layout, the copy would
  // read past the data written for it.
  const uint64_t fetched_bytes = uint64_t{pitch} * fetch.Height() << layout->TexelBytesLog2();
  if (pitch < fetch.Width() || fetched_bytes > layout->Bytes()) return std::nullopt;

  UntiledView& view = views_[resolved.address];
  // Kept apart from the serial and pitch, because an image of the right size and format can be
  // refilled without being made anew.
  const bool fits = Fits(view.image, fetch, resolved.format);
  if (fits && view.serial == resolved.serial && view.pitch == pitch) {
    return view.image.sampled.descriptor;
  }

  if (reports_ < kMaxReports) {
    ++reports_;
    SARN_LOG_INFO(
        "[native] resolve {:08X} ({}x{}, tiled) fetched linear as {}x{} pitch {}: untiled view",
        resolved.address, resolved.shape.width, resolved.shape.height, fetch.Width(),
        fetch.Height(), pitch);
  }
  if (!view.tiled.Reserve(device_, frame.retired, layout->Bytes())) return std::nullopt;
  if (!fits) {
    view.image.Retire(frame.retired);
    view.image = images_.Create(
        {.width = fetch.Width(), .height = fetch.Height(), .format = resolved.format});
    if (!view.image) return std::nullopt;
  }
  // Set only once the buffer and image exist. After a failure above, the view does not pass for
  // current and the next call tries again.
  view.serial = resolved.serial;
  view.pitch = pitch;
  Fill(frame, view, resolved, *layout);
  return view.image.sampled.descriptor;
}

// The barrier makes the written buffer readable by the copy. The final transition is what lets
// callers sample the view, now and on later hits, without one of their own.
void UntiledViews::Fill(Frame& frame, UntiledView& view, ResolvedTexture& resolved,
                        const GuestLayout& layout) {
  using Location = rhi::RenderTextureCopyLocation;
  Image& image = view.image;
  writer_.WriteGuestLayout(frame, resolved, layout, view.tiled);
  passes_.BufferBarrier(frame, *view.tiled.buffer, rhi::RenderBarrierStages::COPY);
  passes_.Transition(frame, image, rhi::RenderTextureLayout::COPY_DEST);
  frame.list.copyTextureRegion(
      Location::Subresource(image.texture.get()),
      Location::PlacedFootprint(view.tiled.buffer.get(), image.format, image.texture_width,
                                image.texture_height, 1, view.pitch));
  passes_.Transition(frame, image, rhi::RenderTextureLayout::SHADER_READ);
}

}  // namespace sarn::native
