// The console's vertex element types and usages, and what stands for them on the host.
#pragma once

#include <cstdint>
#include <optional>

#include "render_interface/format.h"

namespace sarn::native::vertex_layout {

inline constexpr uint32_t kInputLocations = 32;
inline constexpr uint32_t kPositionLocation = 0;

// How the big-endian bytes of a guest element become the host element.
enum class Conversion : uint8_t {
  kSwapWords,       // Every 32-bit word reversed.
  kSwapHalves,      // Every 16-bit half reversed.
  kBytesToFloats,   // Four unsigned bytes, last first.
  kShortsToFloats,  // Signed 16-bit integers.
  kWordToFloat,     // One unsigned 32-bit integer.
  kPackedUnsigned,  // 10:10:10:2 to four normalised 16-bit values.
  kPackedSigned,
};

struct TypeInfo {
  Conversion conversion = Conversion::kSwapWords;
  uint8_t guest_size = 0;
  uint8_t host_size = 0;
  rhi::RenderFormat host_format = rhi::RenderFormat::UNKNOWN;
};

// Empty for a type that the backend does not support.
std::optional<TypeInfo> Lookup(uint32_t guest_type);

// A word of a vertex stream as a shader's own fetch reads it, in the stream's endian mode (0 to
// 3). The same swap turns such a word back into the stream's bytes.
uint32_t SwapStreamWord(uint32_t word, uint32_t endian);

// The word at the fourth corner of a rectangle, from the words of an element of this type at its
// other three: B + C - A for each value in the word. Floats and half floats are added as floats;
// integer and normalised values are clamped to what their bits can hold.
uint32_t FourthCornerWord(const TypeInfo& type, uint32_t a, uint32_t b, uint32_t c);

// The shader input location of a usage, which is also its slot in the vertex fetch table. Empty
// for a usage that the translated shaders have no input for.
std::optional<uint32_t> InputLocation(uint32_t usage, uint32_t usage_index);

// A static text such as "POSITION".
const char* SemanticName(uint32_t usage);

}  // namespace sarn::native::vertex_layout
