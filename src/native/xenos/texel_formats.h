// What the host makes of each guest texture format.
#pragma once

#include <cstdint>
#include <optional>

#include "native/xenos/texture_fetch.h"
#include "render_interface/resources.h"

namespace sarn::native {

// Packed formats that hosts lack are widened; everything else is copied.
enum class TexelConversion { kCopy, kFrom565, kFrom1555, kFrom4444, kFrom2101010 };

struct HostFormat {
  rhi::RenderFormat format = rhi::RenderFormat::UNKNOWN;
  TexelConversion conversion = TexelConversion::kCopy;
};

// Empty for a format that is not decoded.
std::optional<HostFormat> HostFormatOf(GuestFormat format);

// Converts `count` host-order texels. Does nothing for kCopy.
void ConvertRow(TexelConversion conversion, const uint8_t* source, uint8_t* destination,
                uint32_t count);

// The view's mapping for the constant's selectors. A selector of a channel that the format lacks
// reads the format's last channel.
rhi::RenderComponentMapping Swizzle(const TextureFetch& fetch);

}  // namespace sarn::native
