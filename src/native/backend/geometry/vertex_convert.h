// Converts guest vertices into the host layout. No state: any thread.
#pragma once

#include <cstdint>
#include <span>

#include "native/backend/geometry/vertex_layout.h"

namespace sarn::native {

// Big-endian vertices as the game wrote them.
struct GuestVertices {
  std::span<const uint8_t> bytes;
  uint32_t stride = 1;  // At least 1.
  uint32_t count = 0;
};

// Writes source.count vertices of format.host_stride bytes. An element that does not lie wholly
// inside source.bytes becomes zero.
void ConvertStream(const vertex_layout::StreamFormat& format, const GuestVertices& source,
                   uint8_t* target);

}  // namespace sarn::native
