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

// The shader input location of a usage, which is also its slot in the vertex fetch table. Empty
// for a usage that the translated shaders have no input for.
std::optional<uint32_t> InputLocation(uint32_t usage, uint32_t usage_index);

// A static text such as "POSITION".
const char* SemanticName(uint32_t usage);

}  // namespace sarn::native::vertex_layout
