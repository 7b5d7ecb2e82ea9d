/*
 * Turns a guest texture into tightly packed host rows in two steps. Prepare finds the format, the
 * storage and the source bytes, lays out the levels and keeps the result in the decoder. Write
 * then fills a buffer of bytes() bytes by that layout, so it needs a Prepare that returned true.
 * Where texels must change or an observer looks on, WriteLevel passes the rows through a staging
 * buffer.
 */
#include "native/xenos/texture_decode.h"

#include <algorithm>
#include <cstring>

#include "native/xenos/untile.h"

namespace sarn::native {
namespace {

constexpr size_t kMipAlignment = 16;
// Larger textures are copied out past the caches: the next to read them is the GPU, and they would
// only push out what the processor still needs, while the upload ring's memory that they go to has
// long left the caches, and a store through them would first read it. Smaller ones are written
// faster through the caches.
constexpr size_t kStreamingBytes = 1 << 20;

size_t HostRowBytes(const StoredLevel& level, rhi::RenderFormat format) {
  return size_t{level.columns} * rhi::RenderFormatSize(format);
}

// Samples as the same values, with one bit less of precision.
void ConvertToSigned(std::span<uint8_t> texels) {
  // The shift moves the lowest bit of a channel into the top of the one below it, and the mask
  // clears it there. 0xFFFF becomes 0x7FFF, the largest signed value.
  constexpr uint64_t kLow15BitsOfEach = 0x7FFF'7FFF'7FFF'7FFF;
  for (size_t at = 0; at + sizeof(uint64_t) <= texels.size(); at += sizeof(uint64_t)) {
    const uint64_t channels = LoadLittle<uint64_t>(texels.data() + at);
    StoreLittle<uint64_t>(texels.data() + at, channels >> 1 & kLow15BitsOfEach);
  }
}

}  // namespace

// After a false return `out` and the decoder may be partly filled and are not to be used.
bool TextureDecoder::Prepare(PhysicalMemory memory, const TextureFetch& fetch,
                             DecodedTexture& out) {
  const std::optional<HostFormat> host = HostFormatOf(fetch.Format());
  const std::optional<TextureStorage> storage = LocateTexture(fetch);
  if (!host || !storage) return false;
  storage_ = *storage;
  host_ = *host;
  endian_ = fetch.Endianness();

  size_t end = 0;
  for (uint32_t index = 0; index < storage_.level_count; ++index) {
    const StoredLevel& level = storage_.levels[index];
    stored_[index] = memory.Range(level.address, level.bytes);
    if (stored_[index].empty()) return false;
    // A level that would start at byte 100 moves to 112, and Write zeroes the 12 bytes between.
    offsets_[index] = static_cast<uint32_t>(AlignUp(end, kMipAlignment));
    // Sizes are in texels of whole blocks: 3 columns of blocks 4 wide give 12.
    out.mips[index] = {offsets_[index], level.columns * storage_.block_width,
                       level.rows * storage_.block_height};
    end = offsets_[index] + HostRowBytes(level, host_.format) * level.rows * storage_.slices;
  }
  bytes_ = end;

  // Write halves the channels to match, so this flag and the format reported in `out` have to
  // agree.
  to_signed_ = !storage_.is_volume && host_.format == rhi::RenderFormat::R16G16B16A16_UNORM;
  out.format = to_signed_ ? rhi::RenderFormat::R16G16B16A16_SNORM : host_.format;
  out.swizzle = Swizzle(fetch);
  out.width = out.mips[0].width;
  out.height = out.mips[0].height;
  out.depth = storage_.slices;
  out.is_3d = storage_.is_volume;
  out.mip_count = storage_.level_count;
  return true;
}

void TextureDecoder::Write(uint8_t* destination, DecodeObserver* observer) {
  // Gaps take part in the comparison of decoded textures.
  constexpr uint8_t kZeros[kMipAlignment] = {};
  size_t end = 0;
  for (uint32_t index = 0; index < storage_.level_count; ++index) {
    // Shorter than kMipAlignment, so kZeros covers it; empty at level 0, whose offset is 0.
    const std::span<const uint8_t> gap(kZeros, offsets_[index] - end);
    std::memcpy(destination + end, gap.data(), gap.size());
    if (observer && !gap.empty()) observer->Decoded(gap);
    WriteLevel(index, destination + offsets_[index], observer);
    const StoredLevel& level = storage_.levels[index];
    end = offsets_[index] + HostRowBytes(level, host_.format) * level.rows * storage_.slices;
  }
}

void TextureDecoder::WriteLevel(uint32_t index, uint8_t* destination, DecodeObserver* observer) {
  const StoredLevel& level = storage_.levels[index];
  const RowReader reader(storage_, level, stored_[index], endian_);
  const size_t row_bytes = HostRowBytes(level, host_.format);
  const bool converts = host_.conversion != TexelConversion::kCopy;
  // With nothing to change and nobody to show it to, the reader writes straight to the
  // destination.
  if (!observer && !converts && !to_signed_) {
    for (uint32_t slice = 0; slice < storage_.slices; ++slice) {
      reader.Read(0, level.rows, slice, destination, row_bytes);
      destination += row_bytes * level.rows;
    }
    return;
  }

  const StoreMode mode = bytes_ > kStreamingBytes ? StoreMode::kStreaming : StoreMode::kCached;
  const size_t packed_row_bytes = reader.RowBytes();
  // As many rows as fit in kStagedBytes at the wider of the two row sizes, but at least one and no
  // more than the level has. With 10 rows and a group of 4, the turns take 4, 4 and 2.
  const uint32_t group = static_cast<uint32_t>(
      std::clamp<size_t>(kStagedBytes / std::max(row_bytes, packed_row_bytes), 1, level.rows));
  // The buffers only grow, so that later levels can reuse them. They may be longer than this group
  // needs, which is why the piece below is cut to its rows.
  if (packed_.size() < group * packed_row_bytes) packed_.resize(group * packed_row_bytes);
  if (converts && converted_.size() < group * row_bytes) converted_.resize(group * row_bytes);
  for (uint32_t slice = 0; slice < storage_.slices; ++slice) {
    for (uint32_t row = 0; row < level.rows; row += group) {
      const uint32_t rows = std::min(group, level.rows - row);
      reader.Read(row, rows, slice, packed_.data(), packed_row_bytes);
      uint8_t* staged = packed_.data();
      if (converts) {
        // Row by row, because source and result have different row sizes.
        for (uint32_t done = 0; done < rows; ++done) {
          ConvertRow(host_.conversion, packed_.data() + done * packed_row_bytes,
                     converted_.data() + done * row_bytes, level.columns);
        }
        staged = converted_.data();
      }
      const std::span<uint8_t> piece(staged, rows * row_bytes);
      if (to_signed_) ConvertToSigned(piece);
      // Comes after both conversions, so that the observer sees the very bytes that go out, and
      // uses the staged copy, so that the destination is not read back.
      if (observer) observer->Decoded(piece);
      CopyRows(piece, destination, mode);
      destination += piece.size();
    }
  }
}

bool DecodeGuestTexture(PhysicalMemory memory, const TextureFetch& fetch, DecodedTexture& out) {
  TextureDecoder decoder;
  if (!decoder.Prepare(memory, fetch, out)) return false;
  // The size is known once Prepare has laid out the levels, and Write expects the whole buffer to
  // be there.
  out.data.resize(decoder.bytes());
  decoder.Write(out.data.data(), nullptr);
  return true;
}

}  // namespace sarn::native
