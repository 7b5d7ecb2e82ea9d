/*
 * Turns decoded guest textures into plain pixels, either by picking the nearest texel or by
 * unpacking BC1 blocks. StretchTexture chooses a reader for the format once and calls it for each
 * output pixel; DecompressBc1 builds a palette for each block and spreads the block's 16 choices
 * over the picture. Both keep the stored row length, which comes from the level, apart from the
 * visible size, which comes from the texture.
 */
#include "native/backend/dump/pictures.h"

#include <algorithm>
#include <cmath>

#include "native/xenos/floats.h"

namespace sarn::native {
namespace {

constexpr PicturePixel kGrey = {128, 128, 128};
constexpr uint32_t kBlockEdge = 4;
constexpr uint32_t kBc1BlockBytes = 8;

// Rounds to the nearest step, so 0.5 gives 127.5 and then 128. NaN fails the comparison and
// becomes 0, as negative numbers do.
uint8_t FloatToByte(float value) {
  return value > 0 ? static_cast<uint8_t>(std::lround(std::min(value, 1.0f) * 255)) : 0;
}

// The console's half floats have no NaN: those bit patterns are its largest numbers.
uint8_t HalfToByte(const uint8_t* bytes) {
  const float value = HalfToFloat(LoadLittle<uint16_t>(bytes));
  return FloatToByte(std::isnan(value) ? std::copysign(1.0f, value) : value);
}

// Null for a format that is not shown.
using TexelReader = PicturePixel (*)(const uint8_t* texel);
TexelReader ReaderOf(rhi::RenderFormat format) {
  using enum rhi::RenderFormat;
  switch (format) {
    case R16G16B16A16_FLOAT:
      return [](const uint8_t* t) {
        return PicturePixel{HalfToByte(t), HalfToByte(t + 2), HalfToByte(t + 4)};
      };
    // The texels are little-endian, so the odd bytes are the high halves: 0x80FF is shown as 0x80.
    case R16G16B16A16_UNORM:
      return [](const uint8_t* t) { return PicturePixel{t[1], t[3], t[5]}; };
    case R8G8B8A8_UNORM:
      return [](const uint8_t* t) { return PicturePixel{t[0], t[1], t[2]}; };
    case R16G16_FLOAT:
      return [](const uint8_t* t) { return PicturePixel{HalfToByte(t), HalfToByte(t + 2)}; };
    case R16G16_UNORM:
      return [](const uint8_t* t) { return PicturePixel{t[1], t[3]}; };
    case R32_FLOAT:
      return [](const uint8_t* t) { return PicturePixel{FloatToByte(LoadLittle<float>(t))}; };
    default:
      return nullptr;
  }
}

PicturePixel Expand565(uint16_t color) {
  return {static_cast<uint8_t>(Bits<11, 5>(color) * 255 / 31),
          static_cast<uint8_t>(Bits<5, 6>(color) * 255 / 63),
          static_cast<uint8_t>(Bits<0, 5>(color) * 255 / 31)};
}

PicturePixel Mix(PicturePixel a, uint32_t parts_a, PicturePixel b, uint32_t parts_b) {
  for (size_t i = 0; i < a.size(); ++i) {
    a[i] = static_cast<uint8_t>((a[i] * parts_a + b[i] * parts_b) / (parts_a + parts_b));
  }
  return a;
}

std::array<PicturePixel, 4> Bc1Palette(const uint8_t* block) {
  const auto first = LoadLittle<uint16_t>(block);
  const auto second = LoadLittle<uint16_t>(block + 2);
  const PicturePixel a = Expand565(first);
  const PicturePixel b = Expand565(second);
  // The order of the raw 565 values selects the mode. Red 0xF800 before blue 0x001F gives the
  // blends (170, 0, 85) and (85, 0, 170); the other way round, or with equal values, entry 2 is
  // the midpoint and entry 3 is black.
  if (first > second) return {a, b, Mix(a, 2, b, 1), Mix(a, 1, b, 2)};
  return {a, b, Mix(a, 1, b, 1), PicturePixel{}};
}

void DecompressBlock(const uint8_t* block, PicturePixel* top_left, size_t stride) {
  const std::array<PicturePixel, 4> palette = Bc1Palette(block);
  uint32_t choices = LoadLittle<uint32_t>(block + 4);
  // Two bits per texel, lowest first and row by row: i = 6 lands in row 1, column 2.
  for (uint32_t i = 0; i < kBlockEdge * kBlockEdge; ++i, choices >>= 2) {
    top_left[i / kBlockEdge * stride + i % kBlockEdge] = palette[Bits<0, 2>(choices)];
  }
}

}  // namespace

std::vector<PicturePixel> StretchTexture(const DecodedTexture& texture, uint32_t width,
                                         uint32_t height) {
  std::vector<PicturePixel> picture(size_t{width} * height, kGrey);
  const TexelReader read = ReaderOf(texture.format);
  if (!read) return picture;

  const DecodedTexture::Mip& top = texture.mips[0];
  const size_t texel_bytes = rhi::RenderFormatSize(texture.format);
  for (size_t y = 0; y < height; ++y) {
    // The division comes before the multiplication by the stored width, so that the result is the
    // start of a whole row. With 720 rows shown in 360, y = 359 reads row 718.
    const size_t row = y * texture.height / height * top.width;
    for (size_t x = 0; x < width; ++x) {
      picture[y * width + x] =
          read(&texture.data[top.offset + (row + x * texture.width / width) * texel_bytes]);
    }
  }
  return picture;
}

std::vector<PicturePixel> DecompressBc1(const DecodedTexture& texture) {
  std::vector<PicturePixel> picture(size_t{texture.width} * texture.height);
  const DecodedTexture::Mip& top = texture.mips[0];
  for (size_t y = 0; y < texture.height / kBlockEdge; ++y) {
    for (size_t x = 0; x < texture.width / kBlockEdge; ++x) {
      const size_t block = y * (top.width / kBlockEdge) + x;
      // With a width of 64, block (2, 1) starts at pixel (64 + 2) * 4 = 264, which is row 4,
      // column 8.
      DecompressBlock(&texture.data[top.offset + block * kBc1BlockBytes],
                      &picture[(y * texture.width + x) * kBlockEdge], texture.width);
    }
  }
  return picture;
}

}  // namespace sarn::native
