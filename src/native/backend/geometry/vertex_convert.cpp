/*
 * Converts big-endian vertex streams through one of two paths. The general path walks the vertices
 * in blocks and converts one element at a time, choosing the converter once per run and zeroing
 * what the source does not hold. The fast path serves larger streams whose elements keep their
 * places and only need bytes swapped; it works on groups of four vertices with a precomputed mask
 * and hands the last few vertices to the general path. Nothing is kept between calls.
 */
#include "native/backend/geometry/vertex_convert.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "native/xenos/byte_swap.h"

namespace sarn::native {
namespace {

using vertex_layout::Conversion;
using vertex_layout::ElementFormat;
using vertex_layout::StreamFormat;

// One element of `count` consecutive vertices.
struct ElementRun {
  // Points at the element within the first vertex of the run, not at the start of that vertex.
  const uint8_t* source;
  size_t source_stride;
  uint8_t* target;
  size_t target_stride;
  size_t count;
};

// By value, so that the compiler knows that the bytes written are not the run's own.
template <auto kConvert>
void ConvertEach(ElementRun run) {
#pragma GCC unroll 4
  for (size_t i = 0; i < run.count; ++i) {
    kConvert(run.source + i * run.source_stride, run.target + i * run.target_stride);
  }
}

// Reverses the bytes of each 32-bit word and keeps the words in order. Loading eight bytes as one
// number also exchanges the two words, which the rotation undoes: 01 02 03 04 05 06 07 08 is
// stored as 04 03 02 01 08 07 06 05. For 12 bytes the first eight go this way and the last word
// follows alone.
template <size_t kBytes>
void SwapWords(const uint8_t* in, uint8_t* out) {
  if constexpr (kBytes == 16) return CopySwapped<uint32_t>({in, kBytes}, out);
  if constexpr (kBytes >= 8) StoreLittle<uint64_t>(out, std::rotl(LoadBig<uint64_t>(in), 32));
  if constexpr (kBytes != 8) {
    StoreLittle<uint32_t>(out + kBytes - 4, LoadBig<uint32_t>(in + kBytes - 4));
  }
}

// Reverses the bytes of each 16-bit half and keeps the halves in order: 01 02 03 04 loads as
// 0x01020304, rotates to 0x03040102 and is stored as 02 01 04 03.
template <size_t kBytes>
void SwapHalves(const uint8_t* in, uint8_t* out) {
  for (size_t at = 0; at < kBytes; at += 4) {
    StoreLittle<uint32_t>(out + at, std::rotl(LoadBig<uint32_t>(in + at), 16));
  }
}

template <typename Integer, size_t kComponents>
void IntegersToFloats(const uint8_t* in, uint8_t* out) {
  for (size_t i = 0; i < kComponents; ++i) {
    // Single bytes are taken from the last to the first, so 01 02 03 04 gives 4.0, 3.0, 2.0, 1.0.
    // Wider integers keep their order.
    const size_t at = sizeof(Integer) == 1 ? kComponents - 1 - i : i * sizeof(Integer);
    StoreLittle<float>(out + i * sizeof(float), static_cast<float>(LoadBig<Integer>(in + at)));
  }
}

// The normalised 16-bit value of every code of a field of kBits bits.
template <bool kSigned, int kBits>
constexpr auto kWidened = [] {
  constexpr int kCodes = 1 << kBits;
  constexpr int kSignedOne = kCodes / 2 - 1;
  std::array<uint16_t, kCodes> table;
  for (int code = 0; code < kCodes; ++code) {
    // Two's complement has one more negative code than positive ones, so the lowest is clamped.
    // For 2 signed bits the codes 0, 1, 2, 3 mean 0, 1, -1, -1 and widen to 0, 32767, -32767,
    // -32767.
    const int value = std::max(code > kSignedOne ? code - kCodes : code, -kSignedOne);
    table[code] =
        static_cast<uint16_t>(kSigned ? value * 32767 / kSignedOne : code * 65535 / (kCodes - 1));
  }
  return table;
}();

template <bool kSigned>
void Unpack1010102(const uint8_t* in, uint8_t* out) {
  const uint32_t word = LoadBig<uint32_t>(in);
  StoreLittle<uint16_t>(out, kWidened<kSigned, 10>[Bits<0, 10>(word)]);
  StoreLittle<uint16_t>(out + 2, kWidened<kSigned, 10>[Bits<10, 10>(word)]);
  StoreLittle<uint16_t>(out + 4, kWidened<kSigned, 10>[Bits<20, 10>(word)]);
  StoreLittle<uint16_t>(out + 6, kWidened<kSigned, 2>[Bits<30, 2>(word)]);
}

// The last return of a case takes every size not tested before it, so a type must pair its
// conversion with one of the sizes handled here; otherwise the converter would read and write the
// wrong number of bytes.
void ConvertElement(const vertex_layout::TypeInfo& type, const ElementRun& run) {
  switch (type.conversion) {
    case Conversion::kSwapWords:
      if (type.guest_size == 4) return ConvertEach<SwapWords<4>>(run);
      if (type.guest_size == 8) return ConvertEach<SwapWords<8>>(run);
      if (type.guest_size == 12) return ConvertEach<SwapWords<12>>(run);
      return ConvertEach<SwapWords<16>>(run);
    case Conversion::kSwapHalves:
      if (type.guest_size == 4) return ConvertEach<SwapHalves<4>>(run);
      return ConvertEach<SwapHalves<8>>(run);
    case Conversion::kBytesToFloats:
      return ConvertEach<IntegersToFloats<uint8_t, 4>>(run);
    case Conversion::kShortsToFloats:
      if (type.guest_size == 4) return ConvertEach<IntegersToFloats<int16_t, 2>>(run);
      return ConvertEach<IntegersToFloats<int16_t, 4>>(run);
    case Conversion::kWordToFloat:
      return ConvertEach<IntegersToFloats<uint32_t, 1>>(run);
    case Conversion::kPackedUnsigned:
      return ConvertEach<Unpack1010102<false>>(run);
    case Conversion::kPackedSigned:
      return ConvertEach<Unpack1010102<true>>(run);
  }
}

// How many of the first vertices hold the whole element.
size_t VerticesHolding(const ElementFormat& element, const GuestVertices& source) {
  const size_t end = element.guest_offset + element.type.guest_size;
  // Needs a count of at least 1, or count - 1 would wrap; the loop in ConvertByElement() sees to
  // that. The last vertex need not have its whole stride in the data, only this element.
  if (size_t{source.count - 1} * source.stride + end <= source.bytes.size()) return source.count;
  // With 100 bytes, a stride of 16 and an element ending at 12, (100 - 12) / 16 + 1 = 6 vertices
  // hold it: the sixth ends at byte 92, a seventh would end at 108.
  return end > source.bytes.size() ? 0 : (source.bytes.size() - end) / source.stride + 1;
}

void ConvertByElement(const StreamFormat& format, const GuestVertices& source, uint8_t* target) {
  // Few enough vertices that they are still in the first-level cache for the next element.
  constexpr size_t kBlock = 128;
  for (size_t first = 0; first < source.count; first += kBlock) {
    const size_t end = std::min<size_t>(first + kBlock, source.count);
    for (const ElementFormat& element : format.Elements()) {
      // Limits the count to this block. If the data ended in an earlier block, this is `first`,
      // nothing is read and the whole block is zeroed.
      const size_t readable_end = std::clamp(VerticesHolding(element, source), first, end);
      uint8_t* out = target + element.host_offset;
      if (readable_end > first) {
        ConvertElement(
            element.type,
            {source.bytes.data() + first * source.stride + element.guest_offset, source.stride,
             out + first * format.host_stride, format.host_stride, readable_end - first});
      }
      for (size_t vertex = readable_end; vertex < end; ++vertex) {
        std::memset(out + vertex * format.host_stride, 0, element.type.host_size);
      }
    }
  }
}

bool Swaps(const ElementFormat& element, Conversion conversion) {
  return element.type.conversion == conversion && element.guest_offset == element.host_offset;
}

// Whether host vertices are the guest's with every word or half swapped where it lies.
bool SwapsInPlace(const StreamFormat& format, const GuestVertices& source) {
  // Host elements are packed without gaps, so equal strides and offsets mean that they cover every
  // byte of the guest vertex too. The size test lets SwapGroups() read without checking bounds.
  return source.stride == format.host_stride &&
         size_t{source.count} * source.stride <= source.bytes.size() &&
         std::ranges::all_of(format.Elements(), [](const ElementFormat& element) {
           return Swaps(element, Conversion::kSwapWords) || Swaps(element, Conversion::kSwapHalves);
         });
}

// Four vertices are a whole number of vectors, so one pattern of masks serves every group of four.
constexpr uint32_t kVerticesPerGroup = 4;

void SwapGroups(const StreamFormat& format, const uint8_t* in, size_t groups, uint8_t* out) {
  const size_t group_bytes = kVerticesPerGroup * format.host_stride;
  uint8_t is_word[kVerticesPerGroup * kMaxVertexElements * sizeof(HalfVector)];
  for (size_t vertex = 0; vertex < group_bytes; vertex += format.host_stride) {
    for (const ElementFormat& element : format.Elements()) {
      std::memset(is_word + vertex + element.host_offset,
                  Swaps(element, Conversion::kSwapWords) ? 0xFF : 0, element.type.host_size);
    }
  }
  for (; groups > 0; --groups, in += group_bytes, out += group_bytes) {
    for (size_t at = 0; at < group_bytes; at += sizeof(HalfVector)) {
      // Both results come from one first step: 01 02 03 04 becomes 02 01 04 03, which is final for
      // halves, and exchanging the halves gives 04 03 02 01 for words. The mask picks between them
      // byte by byte.
      const HalfVector halves = SwapBytesOfHalves(LoadLittle<HalfVector>(in + at));
      const HalfVector mask = LoadLittle<HalfVector>(is_word + at);
      StoreLittle<HalfVector>(out + at, (SwapHalvesOfWords(halves) & mask) | (halves & ~mask));
    }
  }
}

}  // namespace

void ConvertStream(const StreamFormat& format, const GuestVertices& source, uint8_t* target) {
  // Below this, setting up the masks costs more than they save.
  constexpr uint32_t kFewVertices = 32;
  if (source.count < kFewVertices || !SwapsInPlace(format, source)) {
    return ConvertByElement(format, source, target);
  }
  const size_t groups = source.count / kVerticesPerGroup;
  // Both strides are equal on this path, so one byte count advances source and target. Of 35
  // vertices, 8 groups cover 32 and ConvertByElement() does the other 3; with none left it does
  // nothing.
  const size_t done = groups * kVerticesPerGroup * source.stride;
  SwapGroups(format, source.bytes.data(), groups, target);
  ConvertByElement(format,
                   {source.bytes.subspan(done), source.stride, source.count % kVerticesPerGroup},
                   target + done);
}

}  // namespace sarn::native
