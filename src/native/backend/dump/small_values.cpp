/*
 * Copies a few texels from the middle of each resolve's destination, and of its source where
 * possible, and later prints the first of them as text. AddResolve picks the rectangles and sets
 * the preview number, which AddDepthPack reuses, so the pack has to follow its resolve. Entries
 * point into the readback buffer and can be printed only between the frame's fence and Restart.
 */
#include "native/backend/dump/small_values.h"

#include <fmt/format.h>

#include <algorithm>
#include <optional>
#include <string>

#include "native/backend/dump/dump_file.h"
#include "native/xenos/floats.h"

namespace sarn::native {
namespace {

constexpr size_t kMaxValues = 160;
constexpr int32_t kEdge = 4;
// 4 x 4 texels of 16 bytes fill 256 bytes, exactly one aligned piece of the readback buffer, so
// all 160 values fit.
constexpr uint64_t kMaxTexelBytes = 16;

// A 1280 x 720 image gives 638,358 to 642,362. An image smaller than 4 texels is taken whole along
// that side, and the rest of each row reads as zeros.
rhi::RenderRect Centre(const Image& image) {
  const rhi::RenderRect bounds = image.Bounds();
  const int32_t width = std::min(bounds.right, kEdge);
  const int32_t height = std::min(bounds.bottom, kEdge);
  const int32_t x = (bounds.right - width) / 2;
  const int32_t y = (bounds.bottom - height) / 2;
  return {x, y, x + width, y + height};
}

// The part of the source that corresponds to a rectangle of the destination, if it has one.
std::optional<rhi::RenderRect> SourceOf(const ResolvePlan& plan, const rhi::RenderRect& rect) {
  const std::optional<ResolveRegion> region =
      ScaleRegion(plan.region, plan.destination.shape, plan.command.dest_level);
  if (!region) return std::nullopt;
  // The resolve moves texels by a constant offset: if source column 0 went to column 640, column
  // 958 came from 318.
  const int32_t dx = region->source.left - region->dest_x;
  const int32_t dy = region->source.top - region->dest_y;
  const rhi::RenderRect source = {rect.left + dx, rect.top + dy, rect.right + dx, rect.bottom + dy};
  const rhi::RenderRect bounds = plan.source.Bounds();
  // A rectangle that is partly outside the source is refused whole, as the copy must stay within
  // the image.
  const bool inside = source.left >= 0 && source.top >= 0 && source.right <= bounds.right &&
                      source.bottom <= bounds.bottom;
  return inside ? std::optional(source) : std::nullopt;
}

std::string FirstTexelText(rhi::RenderFormat format, std::span<const uint8_t> texels) {
  const auto half = [&](size_t i) { return HalfToFloat(LoadLittle<uint16_t>(&texels[2 * i])); };
  const auto unit = [&](size_t i) { return texels[i] / 255.0; };
  using enum rhi::RenderFormat;
  switch (format) {
    case R16G16B16A16_FLOAT:
      return fmt::format("({:g} {:g} {:g} {:g})", half(0), half(1), half(2), half(3));
    case R8G8B8A8_UNORM:
      return fmt::format("({:g} {:g} {:g} {:g})", unit(0), unit(1), unit(2), unit(3));
    case R16G16_FLOAT:
    case R16_FLOAT:
      return fmt::format("({:g} {:g})", half(0), half(1));
    case R32_FLOAT:
      return fmt::format("{:g}", LoadLittle<float>(texels.data()));
    default:
      // The first four bytes in memory order, so 12 34 56 78 prints as 12345678.
      return fmt::format("{:08X}", LoadBig<uint32_t>(texels.data()));
  }
}

}  // namespace

void SmallValues::Restart() {
  dumps_.clear();
  readback_.Restart();
}

void SmallValues::AddResolve(Frame& frame, const ResolvePlan& plan, uint32_t preview) {
  preview_ = preview;
  const rhi::RenderRect centre = Centre(plan.destination);
  Add(frame, plan.destination, centre, "");
  // These sources are not copied; the destination's value alone is noted.
  if (plan.source.surface.depth || plan.source.IsMultisampled()) return;
  if (const auto source = SourceOf(plan, centre)) Add(frame, plan.source, *source, " src");
}

void SmallValues::AddDepthPack(Frame& frame, ResolvedTexture& pack) {
  Add(frame, pack, Centre(pack), " pack");
}

void SmallValues::Write(FileBatch& files) const {
  if (dumps_.empty()) return;
  std::string text;
  for (const auto& [preview, label, rect, format, texels] : dumps_) {
    text += fmt::format("{:03}{} at {},{} fmt {}: {}\n", preview, label, rect.left, rect.top,
                        static_cast<uint32_t>(format), FirstTexelText(format, texels));
  }
  files.Text("small_values.txt", text);
}

// The label is kept as a pointer until Write, so it has to be a string literal or live as long.
void SmallValues::Add(Frame& frame, Image& image, const rhi::RenderRect& rect, const char* label) {
  if (dumps_.size() == kMaxValues) return;
  if (!readback_.Create(kMaxValues * kEdge * kEdge * kMaxTexelBytes)) return;
  const std::span<const uint8_t> texels = readback_.Copy(frame, image, rect, kEdge);
  if (!texels.empty()) dumps_.push_back({preview_, label, rect, image.format, texels});
}

}  // namespace sarn::native
