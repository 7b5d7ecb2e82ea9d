// Resolved textures as bytes, laid out as the console's GPU would have written them.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>

#include "native/backend/targets/resolved_textures.h"

namespace sarn::native {

// The texels from row to row of a texture of that width.
uint32_t AlignedPitch(const TextureFetch& fetch, uint32_t width);

struct GuestLayout {
  enum class Kind : uint32_t { kHalf4, kUnorm4, kFloat, kHalf2 };

  Kind kind = Kind::kUnorm4;
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t pitch = 0;  // In texels; a multiple of 32 and never below the width.
  GuestEndian endian = GuestEndian::kNone;
  bool linear = false;

  // Empty for a format without a guest form, and for a pitch below the width.
  static std::optional<GuestLayout> Of(const ResolvedShape& shape, const TextureFetch& fetch);

  bool operator==(const GuestLayout&) const = default;
  uint32_t TexelBytesLog2() const { return kind == Kind::kHalf4 ? 3 : 2; }
  // With the padding right of and below the texels.
  uint64_t Bytes() const { return uint64_t{AlignUp(height, 32)} * pitch << TexelBytesLog2(); }

  // Copies the texels and leaves the padding alone. Both sides hold Bytes() bytes.
  void CopyTexels(std::span<const uint8_t> from, std::span<uint8_t> to) const;
};

// The compute pass that writes that layout. Render thread only.
class GuestLayoutWriter {
 public:
  GuestLayoutWriter(const DeviceObjects& objects, RenderPasses& passes);

  bool available() const { return pipeline_ != nullptr; }

  // Ends the open pass. Whoever reads the buffer afterwards records a barrier first.
  void WriteGuestLayout(Frame& frame, ResolvedTexture& texture, const GuestLayout& layout,
                        AddressedBuffer& buffer, uint64_t offset = 0);

 private:
  const DeviceObjects& objects_;
  RenderPasses& passes_;
  std::unique_ptr<rhi::RenderPipelineLayout> layout_;
  std::unique_ptr<rhi::RenderPipeline> pipeline_;
};

}  // namespace sarn::native
