/*
 * Translates vertex element types and usages through two constant tables, and works out the
 * missing corner of a rectangle. Lookup gives a type's conversion and host format.
 * FourthCornerWord takes that same TypeInfo, has FieldsOf split a word into its values, and lets
 * FourthCornerValue compute each one by its kind of number. Nothing here keeps state, so the
 * functions can be called in any order and from any thread.
 */
#include "native/xenos/vertex_formats.h"

#include <algorithm>
#include <array>
#include <bit>

#include "native/xenos/floats.h"

namespace sarn::native::vertex_layout {
namespace {

using enum Conversion;
using enum rhi::RenderFormat;

// `code` is the complete type value, sign and layout bits included, and is compared as a whole.
struct GuestType {
  uint32_t code;
  TypeInfo info;
};

// The two sizes are guest bytes and host bytes, and differ where the conversion widens:
// kBytesToFloats makes 16 bytes of 4. Codes must stay unique, since the search stops at the first
// match.
constexpr GuestType kGuestTypes[] = {
    {0x1A23A6, {kSwapWords, 16, 16, R32G32B32A32_FLOAT}},
    {0x2A23B9, {kSwapWords, 12, 12, R32G32B32_FLOAT}},
    {0x2C23A5, {kSwapWords, 8, 8, R32G32_FLOAT}},
    {0x2C83A4, {kSwapWords, 4, 4, R32_FLOAT}},
    {0x2C82A1, {kWordToFloat, 4, 4, R32_FLOAT}},
    {0x1A2360, {kSwapHalves, 8, 8, R16G16B16A16_FLOAT}},
    {0x2C235F, {kSwapHalves, 4, 4, R16G16_FLOAT}},
    {0x1A205A, {kSwapHalves, 8, 8, R16G16B16A16_UNORM}},
    {0x1A215A, {kSwapHalves, 8, 8, R16G16B16A16_SNORM}},
    {0x2C2059, {kSwapHalves, 4, 4, R16G16_UNORM}},
    {0x2C2159, {kSwapHalves, 4, 4, R16G16_SNORM}},
    {0x1A235A, {kShortsToFloats, 8, 16, R32G32B32A32_FLOAT}},
    {0x2C2359, {kShortsToFloats, 4, 8, R32G32_FLOAT}},
    {0x1A2286, {kBytesToFloats, 4, 16, R32G32B32A32_FLOAT}},
    {0x182886, {kSwapWords, 4, 4, B8G8R8A8_UNORM}},
    {0x1A2086, {kSwapWords, 4, 4, R8G8B8A8_UNORM}},
    {0x2A2287, {kPackedUnsigned, 4, 8, R16G16B16A16_UNORM}},
    {0x2A2187, {kPackedSigned, 4, 8, R16G16B16A16_SNORM}},
    {0x1A2187, {kPackedSigned, 4, 8, R16G16B16A16_SNORM}},
    // These are read like their nearest relative above, whatever their sign and layout bits say.
    {0x1A2386, {kBytesToFloats, 4, 16, R32G32B32A32_FLOAT}},
    {0x1A2186, {kSwapWords, 4, 4, R8G8B8A8_UNORM}},
    {0x2A2190, {kPackedSigned, 4, 8, R16G16B16A16_SNORM}},
    {0x2A2390, {kPackedSigned, 4, 8, R16G16B16A16_SNORM}},
};

// How the values of one word of an element lie, from its lowest bits up.
struct WordFields {
  // kSigned and kSignedNormal differ only in their lowest code, which the normalised kind treats
  // as the one above it.
  enum class Number : uint8_t { kFloat, kHalf, kUnsigned, kSigned, kSignedNormal };
  Number number;
  // Only the first `count` entries count, and those add up to 32 bits in every layout below.
  std::array<uint8_t, 4> widths;
  uint8_t count;
};

// One layout serves all words of an element, so a type of three floats is simply {32} for each of
// its words.
WordFields FieldsOf(const TypeInfo& type) {
  using enum WordFields::Number;
  switch (type.conversion) {
    case kSwapWords:
      // The conversion alone does not settle the layout: kSwapWords serves floats and byte colours
      // alike, so the host format decides.
      if (type.host_format == R8G8B8A8_UNORM || type.host_format == B8G8R8A8_UNORM) {
        return {kUnsigned, {8, 8, 8, 8}, 4};
      }
      return {kFloat, {32}, 1};
    case kSwapHalves:
      if (type.host_format == R16G16B16A16_FLOAT || type.host_format == R16G16_FLOAT) {
        return {kHalf, {16, 16}, 2};
      }
      if (type.host_format == R16G16B16A16_UNORM || type.host_format == R16G16_UNORM) {
        return {kUnsigned, {16, 16}, 2};
      }
      return {kSignedNormal, {16, 16}, 2};
    case kBytesToFloats:
      return {kUnsigned, {8, 8, 8, 8}, 4};
    case kShortsToFloats:
      // Not normalised, so -32768 is a value of its own and keeps the full range.
      return {kSigned, {16, 16}, 2};
    case kWordToFloat:
      return {kUnsigned, {32}, 1};
    case kPackedUnsigned:
      return {kUnsigned, {10, 10, 10, 2}, 4};
    case kPackedSigned:
      return {kSignedNormal, {10, 10, 10, 2}, 4};
  }
  return {kFloat, {32}, 1};
}

// B + C - A of one value of `width` bits, which are the low bits of each argument.
uint64_t FourthCornerValue(WordFields::Number number, uint32_t width, uint64_t a, uint64_t b,
                           uint64_t c) {
  using enum WordFields::Number;
  const auto floats = [](uint64_t bits) {
    return std::bit_cast<float>(static_cast<uint32_t>(bits));
  };
  const auto halves = [](uint64_t bits) { return HalfToFloat(static_cast<uint16_t>(bits)); };
  switch (number) {
    case kFloat:
      return std::bit_cast<uint32_t>((floats(b) + floats(c)) - floats(a));
    case kHalf:
      return FloatToHalf((halves(b) + halves(c)) - halves(a));
    case kUnsigned: {
      // Summed in 64 bits, so that even 32-bit values cannot wrap before the clamp. With 8 bits,
      // 200 + 100 - 10 = 290 gives 255, and 50 + 100 - 200 = -50 gives 0.
      const int64_t sum = static_cast<int64_t>(b + c) - static_cast<int64_t>(a);
      return static_cast<uint64_t>(std::clamp<int64_t>(sum, 0, (int64_t{1} << width) - 1));
    }
    case kSigned:
    case kSignedNormal: {
      // Flipping the sign bit and then subtracting it extends the sign. With 10 bits `sign` is
      // 512, so code 1023 becomes 511 - 512 = -1.
      const int64_t sign = int64_t{1} << (width - 1);
      // The lowest code of a normalised value means -1, as the one above it does.
      const int64_t lowest = number == kSigned ? -sign : 1 - sign;
      const auto value = [&](uint64_t bits) {
        // As a 10-bit normalised value, code 512 would be -512 and is raised to -511.
        return std::max(static_cast<int64_t>(bits ^ sign) - sign, lowest);
      };
      // A negative result has its upper bits set; the caller masks them off.
      return static_cast<uint64_t>(std::clamp(value(b) + value(c) - value(a), lowest, sign - 1));
    }
  }
  return a;
}

// `indices` is how many entries of `locations` are valid. The others are 0, which is also a real
// location, so they must not be read.
struct Usage {
  const char* name;
  uint8_t indices;
  std::array<uint8_t, 16> locations;
};

// The position in this table is the usage number, so the two TEXCOORD rows without indices must
// stay to keep COLOR at 10. The locations use each number from 0 to 31 exactly once; a new one
// would need kInputLocations to grow.
constexpr Usage kUsages[] = {
    {"POSITION", 4, {0, 16, 17, 18}},
    {"BLENDWEIGHT", 2, {15, 30}},
    {"BLENDINDICES", 2, {14, 29}},
    {"NORMAL", 2, {1, 27}},
    {"PSIZE", 1, {31}},
    {"TEXCOORD", 16, {4, 5, 6, 7, 8, 9, 10, 11, 19, 20, 21, 22, 23, 24, 25, 26}},
    {"TANGENT", 2, {2, 28}},
    {"BINORMAL", 1, {3}},
    {"TEXCOORD", 0, {}},
    {"TEXCOORD", 0, {}},
    {"COLOR", 2, {12, 13}},
};

}  // namespace

std::optional<TypeInfo> Lookup(uint32_t guest_type) {
  const auto* found = std::ranges::find(kGuestTypes, guest_type, &GuestType::code);
  if (found == std::end(kGuestTypes)) return std::nullopt;
  return found->info;
}

// Mode 1 swaps the bytes of each half, 3 swaps the halves, and 2 does both. 0x11223344 becomes
// 0x22114433 in mode 1, 0x44332211 in mode 2 and 0x33441122 in mode 3.
uint32_t SwapStreamWord(uint32_t word, uint32_t endian) {
  if (endian == 1 || endian == 2) word = (word & 0x00FF00FF) << 8 | (word >> 8 & 0x00FF00FF);
  return endian >= 2 ? std::rotl(word, 16) : word;
}

uint32_t FourthCornerWord(const TypeInfo& type, uint32_t a, uint32_t b, uint32_t c) {
  const WordFields fields = FieldsOf(type);
  uint64_t word = 0;
  uint32_t shift = 0;
  for (uint32_t i = 0; i < fields.count; ++i) {
    const uint32_t width = fields.widths[i];
    // Built in 64 bits because a field can be 32 wide, and shifting a 32-bit 1 that far is
    // undefined.
    const uint64_t mask = (uint64_t{1} << width) - 1;
    const auto value = [&](uint32_t bits) { return uint64_t{bits} >> shift & mask; };
    // Without the mask, the sign bits of a negative value would spill into the fields above it.
    // For 10:10:10:2 the shifts are 0, 10, 20 and 30.
    word |= (FourthCornerValue(fields.number, width, value(a), value(b), value(c)) & mask) << shift;
    shift += width;
  }
  return static_cast<uint32_t>(word);
}

std::optional<uint32_t> InputLocation(uint32_t usage, uint32_t usage_index) {
  // Usage 5 with index 3 gives location 7; usage 7 with index 1 gives nothing, as BINORMAL has a
  // single index.
  if (usage >= std::size(kUsages) || usage_index >= kUsages[usage].indices) return std::nullopt;
  return kUsages[usage].locations[usage_index];
}

const char* SemanticName(uint32_t usage) {
  // An unknown usage still gets a name, so the result is never null.
  return usage < std::size(kUsages) ? kUsages[usage].name : "TEXCOORD";
}

}  // namespace sarn::native::vertex_layout
