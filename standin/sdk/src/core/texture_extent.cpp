#include <algorithm>
#include <bit>
#include <numeric>

#include "native/xenos/texture_layout.h"

namespace quor {

uint8_t lzcnt(uint32_t value) { return static_cast<uint8_t>(std::countl_zero(value)); }

namespace graphics {
namespace {

constexpr uint32_t kPaddingBlocks = 32;
constexpr uint32_t kPageBytes = 4096;

uint32_t Blocks(uint32_t texels, uint32_t block_size) {
  return (std::max(texels, 1u) - 1) / block_size + 1;
}

uint32_t Padded(uint32_t blocks, uint32_t step = kPaddingBlocks) {
  return Blocks(blocks, step) * step;
}

TextureExtent Plain(const FormatInfo* format, uint32_t width, uint32_t height, uint32_t depth) {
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

}  // namespace

TextureExtent TextureExtent::Calculate(const FormatInfo* format, uint32_t width, uint32_t height,
                                       uint32_t depth, bool tiled, bool is_guest) {
  TextureExtent extent = Plain(format, width, height, depth);
  // The levels of a mip chain follow one another in guest memory. A page holds four tiles of
  // one-byte blocks, or two of two-byte blocks, side by side, so a tiled level takes whole pages:
  // else the next level would start among the tiles of this one. Larger blocks fill their pages.
  if (tiled && is_guest && extent.depth == 1) {
    const uint32_t row_bytes = extent.block_pitch_h * format->bytes_per_block();
    const uint32_t rows_of_whole_pages = kPageBytes / std::gcd(kPageBytes, row_bytes);
    extent.block_pitch_v =
        Padded(extent.block_pitch_v, std::max(rows_of_whole_pages, kPaddingBlocks));
  }
  return extent;
}

TextureExtent TextureExtent::Calculate(const TextureInfo* info, bool) {
  // Level 0 has an allocation of its own.
  const FormatInfo* format = info->format_info();
  TextureExtent extent =
      Plain(format, std::max(info->width(), info->pitch), info->height(), info->depth());
  extent.block_width = Blocks(info->width(), format->block_width);
  return extent;
}

}  // namespace graphics
}  // namespace quor
