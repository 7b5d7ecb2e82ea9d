// Digests by which the caches notice that guest memory has changed. Any thread.
#pragma once

#include <cstdint>
#include <span>

#include "base/guest_memory.h"
#include "native/xenos/texture_storage.h"

namespace sarn::native {

// Resources up to this size are always hashed whole; larger ones get spot checks in between.
inline constexpr uint64_t kSmallResourceBytes = 64 << 10;

// Of sixteen pieces spread evenly over the data, which holds at least 256 bytes.
uint64_t SampledHash(std::span<const uint8_t> data);

// Of sixteen pieces of the range, or all of a small one. The range is cut at the end of memory.
uint64_t SampleGuest(PhysicalMemory memory, uint32_t address, uint32_t bytes);

enum class HashDepth { kFull, kSampled };

// A range that is too large or leaves guest memory adds nothing to the digest.
uint64_t HashGuestTexture(PhysicalMemory memory, const TextureRanges& ranges, HashDepth depth);

}  // namespace sarn::native
