#include "native/xenos/texture_decode.h"

#include <algorithm>
#include <cstring>

#include "native/xenos/texel_formats.h"
#include "native/xenos/untile.h"

namespace sarn::native {
namespace {

constexpr size_t kMipAlignment = 16;

size_t HostRowBytes(const StoredLevel& level, rhi::RenderFormat format) {
  return size_t{level.columns} * rhi::RenderFormatSize(format);
}

void LayOutLevels(const TextureStorage& storage, DecodedTexture& out) {
  size_t end = 0;
  for (uint32_t index = 0; index < storage.level_count; ++index) {
    const StoredLevel& level = storage.levels[index];
    const size_t offset = AlignUp(end, kMipAlignment);
    out.mips[index] = {static_cast<uint32_t>(offset), level.columns * storage.block_width,
                       level.rows * storage.block_height};
    // Gaps take part in the comparison of decoded textures, and the storage may be reused.
    if (end < out.data.size()) {
      std::fill(out.data.begin() + end, out.data.begin() + std::min(offset, out.data.size()), 0);
    }
    end = offset + HostRowBytes(level, out.format) * level.rows * storage.slices;
  }
  out.data.resize(end);
  out.width = out.mips[0].width;
  out.height = out.mips[0].height;
  out.depth = storage.slices;
  out.is_3d = storage.is_volume;
  out.mip_count = storage.level_count;
}

void DecodeLevel(const RowReader& reader, const StoredLevel& level, uint32_t slices,
                 HostFormat host, uint8_t* destination) {
  const size_t row_bytes = HostRowBytes(level, host.format);
  if (host.conversion == TexelConversion::kCopy) {
    for (uint32_t slice = 0; slice < slices; ++slice, destination += row_bytes * level.rows) {
      reader.Read(0, level.rows, slice, destination, row_bytes);
    }
    return;
  }
  std::vector<uint8_t> packed_row(reader.RowBytes());
  for (uint32_t slice = 0; slice < slices; ++slice) {
    for (uint32_t row = 0; row < level.rows; ++row, destination += row_bytes) {
      reader.Read(row, 1, slice, packed_row.data(), reader.RowBytes());
      ConvertRow(host.conversion, packed_row.data(), destination, level.columns);
    }
  }
}

// Samples as the same values, with one bit less of precision.
void ConvertToSigned(DecodedTexture& texture) {
  constexpr uint64_t kLow15BitsOfEach = 0x7FFF'7FFF'7FFF'7FFF;
  uint8_t* const end = texture.data.data() + texture.data.size();
  for (uint8_t* texel = texture.data.data(); texel != end; texel += sizeof(uint64_t)) {
    uint64_t channels;
    std::memcpy(&channels, texel, sizeof channels);
    channels = channels >> 1 & kLow15BitsOfEach;
    std::memcpy(texel, &channels, sizeof channels);
  }
  texture.format = rhi::RenderFormat::R16G16B16A16_SNORM;
}

}  // namespace

bool DecodeGuestTexture(PhysicalMemory memory, const TextureFetch& fetch, DecodedTexture& out) {
  const std::optional<HostFormat> host = HostFormatOf(fetch.Format());
  const std::optional<TextureStorage> storage = LocateTexture(fetch);
  if (!host || !storage) return false;

  out.format = host->format;
  out.swizzle = Swizzle(fetch);
  LayOutLevels(*storage, out);
  for (uint32_t index = 0; index < storage->level_count; ++index) {
    const StoredLevel& level = storage->levels[index];
    const std::span<const uint8_t> bytes = memory.Range(level.address, level.bytes);
    if (bytes.empty()) return false;
    DecodeLevel(RowReader(*storage, level, bytes, fetch.Endianness()), level, storage->slices,
                *host, out.data.data() + out.mips[index].offset);
  }
  if (!out.is_3d && out.format == rhi::RenderFormat::R16G16B16A16_UNORM) ConvertToSigned(out);
  return true;
}

}  // namespace sarn::native
