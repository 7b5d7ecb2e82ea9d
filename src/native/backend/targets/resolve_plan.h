// What a resolve copies, and into what kind of texture. Pure.
#pragma once

#include <cstdint>
#include <optional>

#include "native/backend/targets/render_target.h"
#include "native/packet/commands.h"
#include "native/xenos/texture_fetch.h"

namespace sarn::native {

struct ResolveFlags {
  uint32_t word;
  // 0 to 3 a colour target, 4 and up depth.
  uint32_t Source() const { return Bits<0, 3>(word); }
  bool FromDepth() const { return Bit<2>(word); }
  bool ClearsColor() const { return Bit<8>(word); }
  bool ClearsDepth() const { return Bit<9>(word); }
};

// What tells the textures resolved to one address apart.
struct ResolvedShape {
  enum class Kind {
    kCopy,         // Written by shaders.
    kMultisample,  // Written by the device's own resolve of a multisampled target.
    kDepthPack,    // Depth and stencil as four bytes.
  };

  Kind kind = Kind::kCopy;
  rhi::RenderFormat format = rhi::RenderFormat::UNKNOWN;
  uint32_t width = 0;  // In guest texels.
  uint32_t height = 0;
  uint32_t mips = 1;
  uint32_t layers = 1;  // 6 for a cube.
  float scale = 1;

  bool operator==(const ResolvedShape&) const = default;
  bool IsSingleImage() const { return mips == 1 && layers == 1; }
};

ResolvedShape PlanDestination(const TextureFetch& fetch, const RenderTarget& source);

// Never empty, and inside both the source and the destination's level.
struct ResolveRegion {
  rhi::RenderRect source;
  int32_t dest_x = 0;
  int32_t dest_y = 0;

  int32_t Width() const { return source.right - source.left; }
  int32_t Height() const { return source.bottom - source.top; }
  rhi::RenderRect Dest() const { return {dest_x, dest_y, dest_x + Width(), dest_y + Height()}; }
};

// In guest pixels; the command's level is one that `destination` has. Empty when nothing is copied.
std::optional<ResolveRegion> PlanRegion(const ResolveCommand& command, uint32_t source_width,
                                        uint32_t source_rows, const ResolvedShape& destination);

// The region in host texels. Neighbouring regions stay neighbours in the destination. Empty when
// rounding leaves nothing of it.
std::optional<ResolveRegion> ScaleRegion(const ResolveRegion& region,
                                         const ResolvedShape& destination, uint32_t level);

// The factor that keeps colours the same between the two formats.
float RangeScale(rhi::RenderFormat source, rhi::RenderFormat destination);

struct ResolvedTexture;

// One resolve, decided.
struct ResolvePlan {
  const ResolveCommand& command;
  RenderTarget& source;
  ResolvedTexture& destination;
  ResolveRegion region;
  float range_scale = 1;
  uint32_t mode = 0;  // Of the copy shaders.
};

}  // namespace sarn::native
