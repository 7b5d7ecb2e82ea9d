// Guest textures as pictures that any viewer shows. Pure functions.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "native/xenos/texture_decode.h"

namespace sarn::native {

// Red, green, blue, and a byte that is not looked at.
using PicturePixel = std::array<uint8_t, 4>;

// The top level stretched to the size, by nearest texel; grey unless its format is one that
// resolves commonly have.
std::vector<PicturePixel> StretchTexture(const DecodedTexture& texture, uint32_t width,
                                         uint32_t height);

// The top level of a BC1 texture at its own size; black outside its whole blocks.
std::vector<PicturePixel> DecompressBc1(const DecodedTexture& texture);

}  // namespace sarn::native
