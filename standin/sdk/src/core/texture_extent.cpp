#include <algorithm>
#include <bit>

#include "native/xenos/texture_layout.h"

namespace quor {

uint8_t lzcnt(uint32_t value) { return static_cast<uint8_t>(std::countl_zero(value)); }

namespace graphics {
namespace {

constexpr uint32_t kPaddingBlocks = 32;

uint32_t Blocks(uint32_t texels, uint32_t block_size) {
  return (std::max(texels, 1u) - 1) / block_size + 1;
}

uint32_t Padded(uint32_t blocks) { return Blocks(blocks, kPaddingBlocks) * kPaddingBlocks; }

}  // namespace

TextureExtent TextureExtent::Calculate(const FormatInfo* format, uint32_t width, uint32_t height,
                                       uint32_t depth, bool, bool) {
  TextureExtent extent{};
  extent.block_width = Blocks(width, format->block_width);
  extent.block_height = Blocks(height, format->block_height);
  extent.block_pitch_h = Padded(extent.block_width);
  extent.block_pitch_v = Padded(extent.block_height);
  extent.pitch = extent.block_pitch_h * format->block_width;
  extent.height = std::max(height, 1u);
  extent.depth = std::max(depth, 1u);
  return extent;
}

TextureExtent TextureExtent::Calculate(const TextureInfo* info, bool is_guest) {
  const FormatInfo* format = info->format_info();
  TextureExtent extent = Calculate(format, std::max(info->width(), info->pitch), info->height(),
                                   info->depth(), info->is_tiled, is_guest);
  extent.block_width = Blocks(info->width(), format->block_width);
  return extent;
}

}  // namespace graphics
}  // namespace quor
