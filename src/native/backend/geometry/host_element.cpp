/*
 * Converts between the bytes of one host vertex element and four floats. WithCodec turns a render
 * format into a codec type and a component count, and both public functions run their component
 * loop through it, so reading and writing cover the same formats.
 */
#include "native/backend/geometry/host_element.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "native/xenos/floats.h"
#include "support/bytes.h"

namespace sarn::native {
namespace {

struct Float {
  using Stored = float;
  static float Decode(float value) { return value; }
  static float Encode(float value) { return value; }
};

struct Half {
  using Stored = uint16_t;
  static float Decode(uint16_t half) { return HalfToFloat(half); }
  static uint16_t Encode(float value) { return FloatToHalf(value); }
};

template <typename Integer>
struct Normalised {
  using Stored = Integer;
  // The code that means 1.0: 255 for uint8_t, 32767 for int16_t, 65535 for uint16_t.
  static constexpr float kOne = std::numeric_limits<Integer>::max();
  static constexpr float kLowest = std::is_signed_v<Integer> ? -1 : 0;

  // The int16_t code -32768 would give slightly less than -1, so it is raised to -1, the same
  // value as -32767.
  static float Decode(Integer code) { return std::max(code / kOne, kLowest); }
  static Integer Encode(float value) {
    // Clamping lets a NaN through, and lround has no defined result for one.
    if (std::isnan(value)) return 0;
    // For uint8_t, 0.5 becomes 127.5 and is stored as 128; for int16_t, -0.5 becomes -16383.5 and
    // is stored as -16384.
    return static_cast<Integer>(std::lround(std::clamp(value, kLowest, 1.0f) * kOne));
  }
};

// Calls visit(codec, component count).
template <typename Visit>
void WithCodec(rhi::RenderFormat format, Visit visit) {
  using enum rhi::RenderFormat;
  switch (format) {
    case R32G32B32A32_FLOAT:
      return visit(Float(), 4);
    case R32G32B32_FLOAT:
      return visit(Float(), 3);
    case R32G32_FLOAT:
      return visit(Float(), 2);
    case R32_FLOAT:
      return visit(Float(), 1);
    case R16G16B16A16_FLOAT:
      return visit(Half(), 4);
    case R16G16_FLOAT:
      return visit(Half(), 2);
    case R16G16B16A16_UNORM:
      return visit(Normalised<uint16_t>(), 4);
    case R16G16_UNORM:
      return visit(Normalised<uint16_t>(), 2);
    case R16G16B16A16_SNORM:
      return visit(Normalised<int16_t>(), 4);
    case R16G16_SNORM:
      return visit(Normalised<int16_t>(), 2);
    case R8G8B8A8_UNORM:
    // Needs no swap, since values stay in byte order: component 0 is blue here.
    case B8G8R8A8_UNORM:
      return visit(Normalised<uint8_t>(), 4);
    // For a format not listed, visit is not called: a read gives four zeros and a write leaves the
    // target untouched.
    default:
      return;
  }
}

}  // namespace

ElementValue ReadHostElement(rhi::RenderFormat format, const uint8_t* source) {
  ElementValue value{};
  WithCodec(format, [&]<typename Codec>(Codec, size_t components) {
    using Stored = typename Codec::Stored;
    for (size_t i = 0; i < components; ++i) {
      value[i] = Codec::Decode(LoadLittle<Stored>(source + i * sizeof(Stored)));
    }
  });
  return value;
}

void WriteHostElement(rhi::RenderFormat format, const ElementValue& value, uint8_t* target) {
  WithCodec(format, [&]<typename Codec>(Codec, size_t components) {
    using Stored = typename Codec::Stored;
    for (size_t i = 0; i < components; ++i) {
      StoreLittle<Stored>(target + i * sizeof(Stored), Codec::Encode(value[i]));
    }
  });
}

}  // namespace sarn::native
