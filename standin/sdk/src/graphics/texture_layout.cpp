/*
 * Forwards the kit's texture-layout calls to the functions of quor::layout and hands their results
 * back as the kit's records. Those records derive from the run time's, so arguments pass as
 * base-class references and AsKit turns results into the derived type. Apart from the format
 * table, built on first use, no state is kept.
 */
#include "standin/sdk/src/graphics/texture_layout.h"

#include <array>
#include <bit>
#include <type_traits>

namespace quor {
namespace graphics {
namespace {

// The kit's records add nothing to the run time's.
static_assert(std::is_standard_layout_v<TextureInfo> &&
              sizeof(TextureInfo) == sizeof(layout::Texture));
static_assert(sizeof(TextureExtent) == sizeof(layout::Extent));
static_assert(sizeof(FormatInfo) == sizeof(layout::Format));

// Assigns through a reference to the base, which fills the whole record only because a kit type
// adds no fields; the asserts above guard that.
template <typename Kit, typename Own>
Kit AsKit(const Own& own) {
  Kit kit;
  static_cast<Own&>(kit) = own;
  return kit;
}

}  // namespace

// `format` is below 64, as it indexes the table directly. The first call fills the table, and its
// records stay in place, so callers may keep the pointer.
const FormatInfo* FormatInfo::Get(uint32_t format) {
  static const std::array<FormatInfo, 64> kFormats = [] {
    std::array<FormatInfo, 64> formats;
    for (uint32_t i = 0; i < formats.size(); ++i)
      formats[i] = AsKit<FormatInfo>(layout::FormatOf(i));
    return formats;
  }();
  return &kFormats[format];
}

TextureExtent TextureExtent::Calculate(const FormatInfo* format, uint32_t width, uint32_t height,
                                       uint32_t depth, bool tiled, bool is_guest) {
  return AsKit<TextureExtent>(layout::LevelExtent(*format, width, height, depth, tiled, is_guest));
}

// The flag has no effect: level 0's extent is the same for host and guest.
TextureExtent TextureExtent::Calculate(const TextureInfo* info, bool) {
  return AsKit<TextureExtent>(layout::BaseExtent(*info));
}

bool TextureInfo::Prepare(const xenos::gpu_texture_fetch_t& fetch, TextureInfo* out) {
  *out = AsKit<TextureInfo>(layout::Decode(std::to_array(fetch.dword)));
  return true;
}

uint32_t TextureInfo::GetMaxMipLevels() const { return layout::MaxMipLevels(*this); }

TextureExtent TextureInfo::GetMipExtent(uint32_t mip, bool is_guest) const {
  return AsKit<TextureExtent>(layout::MipExtent(*this, mip, is_guest));
}

// Both offset pointers are dereferenced, so neither may be null, even for a caller that wants the
// address alone.
uint32_t TextureInfo::GetMipLocation(uint32_t mip, uint32_t* offset_x, uint32_t* offset_y,
                                     bool is_guest) const {
  return layout::MipLocation(*this, mip, *offset_x, *offset_y, is_guest);
}

namespace texture_util {

uint32_t GetTiledOffset2D(int32_t x, int32_t y, uint32_t pitch, uint32_t bytes_per_block_log2) {
  return layout::TiledOffset2D(x, y, pitch, bytes_per_block_log2);
}

uint32_t GetTiledOffset3D(int32_t x, int32_t y, int32_t z, uint32_t pitch, uint32_t height,
                          uint32_t bytes_per_block_log2) {
  return layout::TiledOffset3D(x, y, z, pitch, height, bytes_per_block_log2);
}

uint32_t GetTiledAddressUpperBound2D(uint32_t right, uint32_t bottom, uint32_t pitch,
                                     uint32_t bytes_per_block_log2) {
  return layout::TiledUpperBound2D(right, bottom, pitch, bytes_per_block_log2);
}

}  // namespace texture_util
}  // namespace graphics

uint8_t lzcnt(uint32_t value) { return static_cast<uint8_t>(std::countl_zero(value)); }

}  // namespace quor
