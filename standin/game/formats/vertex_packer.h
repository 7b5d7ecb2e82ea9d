// The game's vertex encoder: turns floats into the console's big-endian vertex element types.
// It shares no code with the host's converters, so tests use it to make their input.
#pragma once

#include <stdint.h>

namespace game {

enum class VertexType : uint32_t {
  kFloat1 = 0x2C83A4,
  kFloat2 = 0x2C23A5,
  kFloat3 = 0x2A23B9,
  kFloat4 = 0x1A23A6,
  kUInt1 = 0x2C82A1,
  kHalf2 = 0x2C235F,
  kHalf4 = 0x1A2360,
  kUShort2N = 0x2C2059,
  kUShort4N = 0x1A205A,
  kShort2N = 0x2C2159,
  kShort4N = 0x1A215A,
  kShort2 = 0x2C2359,
  kShort4 = 0x1A235A,
  kUByte4 = 0x1A2286,
  kByte4 = 0x1A2386,  // The host reads it as unsigned.
  kUByte4N = 0x1A2086,
  kByte4N = 0x1A2186,  // The host reads it as unsigned.
  kColor = 0x182886,
  kUDec3N = 0x2A2287,
  kDec3N = 0x2A2187,
  kDec4N = 0x1A2187,
  kHend3N = 0x2A2190,  // The host reads both of these as kDec3N.
  kHend3 = 0x2A2390,
};

enum class VertexUsage : uint8_t {
  kPosition = 0,
  kBlendWeight = 1,
  kBlendIndices = 2,
  kNormal = 3,
  kPointSize = 4,
  kTexCoord = 5,
  kTangent = 6,
  kBinormal = 7,
  kColor = 10,
};

struct VertexElement {
  uint16_t stream;
  uint16_t offset;
  VertexType type;
  VertexUsage usage;
  uint8_t usage_index = 0;
};

// Appends elements to a byte range that the caller has made large enough.
class VertexPacker {
 public:
  explicit VertexPacker(uint8_t* out) : start_(out), next_(out) {}

  // The components are those that a shader should receive. Normalised types take values in [0, 1]
  // or [-1, 1] and round to the nearest code.
  VertexPacker& Put(VertexType type, float x, float y = 0, float z = 0, float w = 0) {
    const Encoding encoding = EncodingOf(type);
    const bool blue_first = type == VertexType::kColor;
    const float values[] = {blue_first ? z : x, y, blue_first ? x : z, w};
    if (encoding.bits >= 16) {
      for (uint32_t i = 0; i < encoding.components; ++i) {
        Append(Encode(encoding.number, encoding.bits, values[i]), encoding.bits / 8);
      }
      return *this;
    }
    uint32_t word = 0;
    for (uint32_t i = 0; i < 4; ++i) {
      const uint32_t at = i * encoding.bits, bits = i < 3 ? encoding.bits : 32 - at;
      word |= Encode(encoding.number, bits, values[i]) % (1u << bits) << at;
    }
    return Append(word, 4);
  }

  VertexPacker& Index16(uint32_t index) { return Append(index, 2); }
  VertexPacker& Index32(uint32_t index) { return Append(index, 4); }

  uint32_t BytesWritten() const { return static_cast<uint32_t>(next_ - start_); }

  static constexpr uint32_t SizeOf(VertexType type) {
    const Encoding encoding = EncodingOf(type);
    return encoding.bits < 16 ? 4 : encoding.components * encoding.bits / 8;
  }

  // Rounds towards zero; too large a value becomes infinity.
  static constexpr uint16_t Half(float value) {
    const uint32_t bits = __builtin_bit_cast(uint32_t, value);
    const uint32_t sign = bits >> 31 << 15;
    const float size = value < 0 ? -value : value;
    if (size >= 65536.0f) return static_cast<uint16_t>(sign | 0x7C00);
    if (size < 0x1p-14f) return static_cast<uint16_t>(sign | static_cast<uint32_t>(size * 0x1p24f));
    return static_cast<uint16_t>(sign | __builtin_bit_cast(uint32_t, size * 0x1p-112f) >> 13);
  }

 private:
  enum class Number { kFloat, kInteger, kUnsignedNormal, kSignedNormal };

  // Components of fewer than 16 bits share one word, the first in its lowest bits.
  struct Encoding {
    Number number;
    uint32_t bits;
    uint32_t components;
  };

  static constexpr Encoding EncodingOf(VertexType type) {
    using enum VertexType;
    switch (type) {
      case kFloat1:
        return {Number::kFloat, 32, 1};
      case kFloat2:
        return {Number::kFloat, 32, 2};
      case kFloat3:
        return {Number::kFloat, 32, 3};
      case kFloat4:
        return {Number::kFloat, 32, 4};
      case kUInt1:
        return {Number::kInteger, 32, 1};
      case kHalf2:
        return {Number::kFloat, 16, 2};
      case kHalf4:
        return {Number::kFloat, 16, 4};
      case kUShort2N:
        return {Number::kUnsignedNormal, 16, 2};
      case kUShort4N:
        return {Number::kUnsignedNormal, 16, 4};
      case kShort2N:
        return {Number::kSignedNormal, 16, 2};
      case kShort4N:
        return {Number::kSignedNormal, 16, 4};
      case kShort2:
        return {Number::kInteger, 16, 2};
      case kShort4:
        return {Number::kInteger, 16, 4};
      case kUByte4:
      case kByte4:
        return {Number::kInteger, 8, 4};
      case kUByte4N:
      case kByte4N:
      case kColor:
        return {Number::kUnsignedNormal, 8, 4};
      case kUDec3N:
        return {Number::kUnsignedNormal, 10, 4};
      default:
        return {Number::kSignedNormal, 10, 4};
    }
  }

  static constexpr uint32_t Encode(Number number, uint32_t bits, float value) {
    if (number == Number::kFloat) {
      return bits == 32 ? __builtin_bit_cast(uint32_t, value) : Half(value);
    }
    double code = value;
    if (number == Number::kUnsignedNormal) code *= (1u << bits) - 1;
    if (number == Number::kSignedNormal) code *= (1u << (bits - 1)) - 1;
    return static_cast<uint32_t>(static_cast<int64_t>(code + (code < 0 ? -0.5 : 0.5)));
  }

  VertexPacker& Append(uint32_t value, uint32_t bytes) {
    while (bytes-- > 0) *next_++ = static_cast<uint8_t>(value >> 8 * bytes);
    return *this;
  }

  uint8_t* start_;
  uint8_t* next_;
};

}  // namespace game
