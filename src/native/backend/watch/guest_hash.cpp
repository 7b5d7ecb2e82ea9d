/*
 * Digests guest memory with XXH3, either whole or in 256-byte pieces. Each digest seeds the next,
 * so a single value covers the base and then the mips, and depends on their order. For ranges
 * small enough to be hashed whole at either depth, the full and sampled digests are equal.
 */
#include "native/backend/watch/guest_hash.h"

#include <xxhash.h>

#include <algorithm>

namespace sarn::native {
namespace {

constexpr size_t kPieceBytes = 256;
constexpr size_t kPieces = 16;
constexpr size_t kMipPieces = 4;

uint64_t HashPieces(std::span<const uint8_t> data, size_t count, size_t step, uint64_t seed) {
  for (size_t piece = 0; piece < count; ++piece) {
    seed = XXH3_64bits_withSeed(data.data() + piece * step, kPieceBytes, seed);
  }
  return seed;
}

uint64_t HashWhole(std::span<const uint8_t> data, uint64_t seed) {
  return data.empty() ? seed : XXH3_64bits_withSeed(data.data(), data.size(), seed);
}

uint64_t HashAlignedPieces(std::span<const uint8_t> data, size_t count, uint64_t seed) {
  if (data.size() <= count * kPieceBytes) return HashWhole(data, seed);
  // Rounded down to whole pieces. For 10000 bytes and 16 pieces, 9744 / 15 = 649 becomes 512, and
  // the last piece ends at 7936. The size check above keeps the step at 256 or more, so pieces
  // never overlap.
  const size_t step = (data.size() - kPieceBytes) / (count - 1) / kPieceBytes * kPieceBytes;
  return HashPieces(data, count, step, seed);
}

std::span<const uint8_t> HashableBytes(PhysicalMemory memory, GuestRange range) {
  if (range.address == 0 || range.bytes > kMaxTextureRangeBytes) return {};
  return memory.Range(range.address, range.bytes);
}

}  // namespace

uint64_t SampledHash(std::span<const uint8_t> data) {
  // The size is the seed, so data of another length gets another digest even if its pieces are
  // equal. Fewer than 256 bytes would make the subtraction wrap.
  return HashPieces(data, kPieces, (data.size() - kPieceBytes) / (kPieces - 1), data.size());
}

uint64_t SampleGuest(PhysicalMemory memory, uint32_t address, uint32_t bytes) {
  const std::span<const uint8_t> rest = memory.From(address);
  return HashAlignedPieces(rest.first(std::min<size_t>(bytes, rest.size())), kPieces, 0);
}

uint64_t HashGuestTexture(PhysicalMemory memory, const TextureRanges& ranges, HashDepth depth) {
  constexpr uint64_t kSeed = 1;
  const std::span<const uint8_t> base = HashableBytes(memory, ranges.base);
  const std::span<const uint8_t> mips = HashableBytes(memory, ranges.mips);
  if (depth == HashDepth::kFull) return HashWhole(mips, HashWhole(base, kSeed));
  return HashAlignedPieces(mips, kMipPieces, HashAlignedPieces(base, kPieces, kSeed));
}

}  // namespace sarn::native
