// Turns a guest texture into texels that a host texture can be filled from: untiled, in host byte
// order and in a host format. Keeps no state and only reads guest memory.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "base/guest_memory.h"
#include "native/xenos/texel_formats.h"
#include "native/xenos/texture_storage.h"
#include "render_interface/resources.h"

namespace sarn::native {

struct DecodedTexture {
  // Sizes are in texels, rounded up to whole blocks. Rows are tightly packed.
  struct Mip {
    uint32_t offset = 0;  // In `data`; a multiple of 16.
    uint32_t width = 0;
    uint32_t height = 0;
  };

  rhi::RenderFormat format = rhi::RenderFormat::UNKNOWN;
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t depth = 1;
  bool is_3d = false;
  uint32_t mip_count = 1;
  std::array<Mip, kMaxMipLevels> mips{};
  rhi::RenderComponentMapping swizzle;
  std::vector<uint8_t> data;
};

// Sees the decoded bytes in their order, a piece at a time, while they are still in the processor's
// caches.
class DecodeObserver {
 public:
  virtual void Decoded(std::span<const uint8_t> bytes) = 0;

 protected:
  ~DecodeObserver() = default;
};

// DecodeGuestTexture in two steps, for a caller that chooses where the texels go. Keeps the storage
// of its row buffers from one texture to the next. Not to be shared between threads.
class TextureDecoder {
 public:
  // Rows pass through the row buffers about this many bytes at a time, so that they are still in
  // the caches when they are converted, shown to the observer and copied out. That is a whole row
  // of tiles of a texture 2,048 blocks of four bytes wide: each tile is then read at one go.
  static constexpr size_t kStagedBytes = 256 << 10;

  // False where DecodeGuestTexture is; fills in everything of `out` but its data, which stays
  // untouched. What Write() needs is kept until the next call.
  bool Prepare(PhysicalMemory memory, const TextureFetch& fetch, DecodedTexture& out);
  // Of the prepared texture, the gaps between its levels included.
  size_t bytes() const { return bytes_; }
  // Writes bytes() bytes of the prepared texture, the same as DecodeGuestTexture puts in the data,
  // and shows them to `observer` in their order. With an observer, or a format that is converted,
  // the rows pass through buffers of this decoder and are then copied out in order, past the caches
  // for a large texture: nothing is read back from `destination`, which may be memory that is slow
  // to read.
  void Write(uint8_t* destination, DecodeObserver* observer);

 private:
  void WriteLevel(uint32_t index, uint8_t* destination, DecodeObserver* observer);

  TextureStorage storage_;
  HostFormat host_;
  GuestEndian endian_ = GuestEndian::kNone;
  bool to_signed_ = false;
  std::array<std::span<const uint8_t>, kMaxMipLevels> stored_{};
  std::array<uint32_t, kMaxMipLevels> offsets_{};
  size_t bytes_ = 0;
  std::vector<uint8_t> packed_;
  std::vector<uint8_t> converted_;
};

// Reuses the storage of `out`. False, with `out` undefined, for an invalid constant, a format that
// is not decoded, a cube, stacked or oversized texture, and one that leaves guest memory.
bool DecodeGuestTexture(PhysicalMemory memory, const TextureFetch& fetch, DecodedTexture& out);

}  // namespace sarn::native
