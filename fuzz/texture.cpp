// Input: a texture fetch constant, as it lies in guest memory.
#include <sanitizer/asan_interface.h>
#include <sys/mman.h>

#include <vector>

#include "fuzz/fuzz.h"
#include "native/xenos/texture_decode.h"

namespace sarn::fuzz {
namespace {

using namespace native;

constexpr uint64_t kMostBytesDecoded = 256 << 10;

// Physical memory that may not be read, but for the ranges that are opened.
PhysicalMemory ClosedMemory() {
  void* block = mmap(nullptr, PhysicalMemory::kSize, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  SARN_REQUIRE(block != MAP_FAILED);
  ASAN_POISON_MEMORY_REGION(block, PhysicalMemory::kSize);
  return PhysicalMemory(static_cast<uint8_t*>(block));
}

void CheckLayout(const TextureStorage& storage) {
  SARN_REQUIRE(storage.level_count >= 1 && storage.level_count <= kMaxMipLevels);
  const StoredLevel& top = storage.levels[0];
  const uint64_t blocks = uint64_t{top.columns} * top.rows * storage.slices;
  SARN_REQUIRE(blocks != 0 && blocks << storage.block_bytes_log2 <= top.bytes);
  SARN_REQUIRE(top.bytes <= kMaxTextureRangeBytes);
}

// What a host texture of this format and size takes.
void CheckSizes(const DecodedTexture& texture) {
  const uint32_t block = rhi::RenderFormatBlockWidth(texture.format);
  uint64_t end = 0;
  for (uint32_t level = 0; level < texture.mip_count; ++level) {
    const DecodedTexture::Mip& mip = texture.mips[level];
    SARN_REQUIRE(mip.offset == AlignUp(end, 16));
    SARN_REQUIRE(mip.width == texture.width >> level && mip.height == texture.height >> level);
    SARN_REQUIRE(mip.width % block == 0 && mip.height % block == 0);
    end = mip.offset + uint64_t{mip.width / block} * (mip.height / block) * texture.depth *
                           rhi::RenderFormatSize(texture.format);
  }
  SARN_REQUIRE(end != 0 && texture.data.size() == end);
}

// The texture cache decodes elsewhere, and sees every byte on the way.
void CheckWrittenElsewhere(PhysicalMemory memory, const TextureFetch& fetch,
                           const DecodedTexture& texture) {
  struct Seen final : DecodeObserver {
    void Decoded(std::span<const uint8_t> bytes) override {
      all.insert(all.end(), bytes.begin(), bytes.end());
    }
    std::vector<uint8_t> all;
  };
  TextureDecoder decoder;
  DecodedTexture layout;
  SARN_REQUIRE(decoder.Prepare(memory, fetch, layout) && decoder.bytes() == texture.data.size());
  std::vector<uint8_t> written(decoder.bytes());
  Seen seen;
  decoder.Write(written.data(), &seen);
  SARN_REQUIRE(written == texture.data && seen.all == texture.data);
}

}  // namespace

// Decoding reads only the ranges that the texture cache watches for changes.
void Fuzz(Bytes input) {
  static const PhysicalMemory memory = ClosedMemory();
  if (input.size() < sizeof(TextureFetch)) return;
  const TextureFetch fetch = TextureFetch::FromGuestBytes(input.data());
  const std::optional<TextureRanges> ranges = GuestTextureRanges(fetch);
  const std::optional<TextureStorage> storage = LocateTexture(fetch);
  if (!storage) return;
  SARN_REQUIRE(ranges);
  CheckLayout(*storage);
  if (ranges->base.bytes > kMostBytesDecoded || ranges->mips.bytes > kMostBytesDecoded) return;

  const Bytes opened[] = {memory.Range(ranges->base.address, ranges->base.bytes),
                          memory.Range(ranges->mips.address, ranges->mips.bytes)};
  // The cache refuses a texture whose mips leave guest memory before it is decoded.
  if (opened[1].size() != ranges->mips.bytes) return;
  for (const Bytes range : opened) ASAN_UNPOISON_MEMORY_REGION(range.data(), range.size());
  if (DecodedTexture texture; DecodeGuestTexture(memory, fetch, texture)) {
    CheckSizes(texture);
    CheckWrittenElsewhere(memory, fetch, texture);
  }
  for (const Bytes range : opened) ASAN_POISON_MEMORY_REGION(range.data(), range.size());
}

}  // namespace sarn::fuzz
