/*
 * Works out what a resolve copies without touching the device. PlanDestination() comes first,
 * since its shape bounds the region that PlanRegion() cuts out in guest pixels. ScaleRegion() then
 * turns that region into host texels, just before a draw needs it. RangeScale() gives the factor
 * for colours whose formats span different ranges.
 */
#include "native/backend/targets/resolve_plan.h"

#include <algorithm>
#include <bit>

#include "native/backend/targets/draw_area.h"

namespace sarn::native {
namespace {

constexpr uint32_t kCubeFaces = 6;

rhi::RenderFormat DestinationFormat(GuestFormat format, const RenderTarget& source) {
  using enum GuestFormat;
  using enum rhi::RenderFormat;
  // The order of the tests matters: depth becomes a plain float whatever the fetch says, and a
  // multisampled colour source keeps its format, because the device's resolve does not convert
  // between formats. Only single-sample colour follows the fetch.
  if (source.surface.depth) return R32_FLOAT;
  if (source.IsMultisampled()) return source.format;
  switch (format) {
    case k_8:
      return R8_UNORM;
    case k_8_8_8_8:
      return R8G8B8A8_UNORM;
    case k_2_10_10_10:
    case k_2_10_10_10_AS_16_16_16_16:
      return R16G16B16A16_UNORM;
    case k_8_8:
      return R8G8_UNORM;
    case k_16_16:
      return R16G16_SNORM;
    case k_16_16_16_16:
      return R16G16B16A16_SNORM;
    case k_16_16_16_16_EXPAND:
    case k_16_16_16_16_FLOAT:
      return R16G16B16A16_FLOAT;
    case k_16_FLOAT:
      return R16_FLOAT;
    case k_16_16_FLOAT:
      return R16G16_FLOAT;
    case k_32_FLOAT:
      return R32_FLOAT;
    case k_32_32_FLOAT:
      return R32G32_FLOAT;
    case k_32_32_32_32_FLOAT:
      return R32G32B32A32_FLOAT;
    default:
      return source.format;
  }
}

// The console's 16-bit fixed-point colours span -32 to 32.
float RangeOf(rhi::RenderFormat format) {
  using enum rhi::RenderFormat;
  return format == R16G16_SNORM || format == R16G16B16A16_SNORM ? 32 : 1;
}

// A level never shrinks to nothing: 720 at level 1 is 360, and 1 at level 3 is still 1.
uint32_t AtLevel(uint32_t length, uint32_t level) { return std::max(length >> level, 1u); }

// Where the copied span ends on one axis of the source; not above `start` when it is empty.
int32_t SpanEnd(int32_t start, int32_t end, uint32_t source_length, int32_t dest_start,
                uint32_t dest_length) {
  // Returning the start makes the span empty, so a copy that begins at a negative position is
  // dropped, not trimmed.
  if (start < 0 || dest_start < 0) return start;
  // Zero when the destination starts beyond its end. Computed in 64 bits, so the unsigned length
  // cannot wrap the difference.
  const int64_t room = std::max<int64_t>(int64_t{dest_length} - dest_start, 0);
  // The nearest of three limits wins. Copying 0 to 1280 to position 1000 of a 1280 wide level
  // leaves room for 280, so the span ends at 280.
  return static_cast<int32_t>(std::min<int64_t>({start + room, end, source_length}));
}

}  // namespace

ResolvedShape PlanDestination(const TextureFetch& fetch, const RenderTarget& source) {
  ResolvedShape shape = {.format = DestinationFormat(fetch.Format(), source),
                         .width = fetch.Width(),
                         .height = fetch.Height(),
                         .scale = source.scale};
  // Of the texture as it is made, scaled: the guest size's chain would ask for levels it lacks.
  const uint32_t longest_side = ScaleLength(std::max(shape.width, shape.height), shape.scale);
  // The bit width is the length of a full chain: 1280 has 11 levels, down to 1. The fetch may ask
  // for fewer.
  shape.mips = std::min<uint32_t>(std::bit_width(longest_side), fetch.MaxMipLevel() + 1);
  // Cube faces have to be square, so a cube fetch of any other shape keeps one layer.
  if (fetch.Dimension() == GuestDimension::kCube && shape.width == shape.height) {
    shape.layers = kCubeFaces;
  }
  // Needs the final mips and layers. A cube or a texture with a mip chain stays kCopy, and its
  // samples are averaged in a scratch image first.
  if (source.IsMultisampled() && shape.IsSingleImage()) {
    shape.kind = ResolvedShape::Kind::kMultisample;
  }
  return shape;
}

std::optional<ResolveRegion> PlanRegion(const ResolveCommand& command, uint32_t source_width,
                                        uint32_t source_rows, const ResolvedShape& destination) {
  const uint32_t width = AtLevel(destination.width, command.dest_level);
  const uint32_t height = AtLevel(destination.height, command.dest_level);
  // Without a rectangle the copy takes as much as the destination level holds, from the source's
  // top left corner.
  const ClearRect wanted = command.has_src_rect ? command.src_rect
                                                : ClearRect{0, 0, static_cast<int32_t>(width),
                                                            static_cast<int32_t>(height)};
  // Without a destination point the texels land at the coordinates they came from.
  const int32_t x = command.has_dest_point ? command.dest_x : wanted.x1;
  const int32_t y = command.has_dest_point ? command.dest_y : wanted.y1;
  const rhi::RenderRect source = {wanted.x1, wanted.y1,
                                  SpanEnd(wanted.x1, wanted.x2, source_width, x, width),
                                  SpanEnd(wanted.y1, wanted.y2, source_rows, y, height)};
  // Only the right and bottom edges were limited, so the start still matches the destination
  // point. A start beyond the source gives an end below it and counts as empty too.
  if (IsEmpty(source)) return std::nullopt;
  return ResolveRegion{source, x, y};
}

std::optional<ResolveRegion> ScaleRegion(const ResolveRegion& region,
                                         const ResolvedShape& destination, uint32_t level) {
  const float scale = destination.scale;
  rhi::RenderRect dest = ScaleRect(region.Dest(), scale);
  // Limited by the scaled level, which rounds differently from a scaled guest level.
  dest.right = std::min<int32_t>(dest.right, AtLevel(ScaleLength(destination.width, scale), level));
  // For example a length of 10 at scale 1.5 is 15, whose level 1 is 7, while the guest's level 1
  // of 5 would scale to 8, one texel too many.
  dest.bottom =
      std::min<int32_t>(dest.bottom, AtLevel(ScaleLength(destination.height, scale), level));
  if (IsEmpty(dest)) return std::nullopt;

  rhi::RenderRect source = ScaleRect(region.source, scale);
  // The size comes from the destination, because source and destination may round to different
  // sizes, and the copy is one texel to one texel.
  source.right = source.left + dest.right - dest.left;
  source.bottom = source.top + dest.bottom - dest.top;
  return ResolveRegion{source, dest.left, dest.top};
}

// From 16-bit fixed point to a float format the factor is 32, the other way 1/32, and between
// formats of equal range 1.
float RangeScale(rhi::RenderFormat source, rhi::RenderFormat destination) {
  return RangeOf(source) / RangeOf(destination);
}

}  // namespace sarn::native
