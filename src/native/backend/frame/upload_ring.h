#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "render_interface/device.h"
#include "support/bytes.h"

namespace sarn::native {

// A buffer in the upload heap that stays mapped. Write to it in order and never read it: the
// memory is write-combined on most GPUs.
struct MappedBuffer {
  std::unique_ptr<rhi::RenderBuffer> buffer;
  uint8_t* data = nullptr;

  // Empty when the device is out of memory. `flags` are rhi::RenderBufferFlags.
  static std::optional<MappedBuffer> Create(rhi::RenderDevice& device, uint64_t bytes,
                                            uint32_t flags);
};

// Host-visible GPU memory for one frame's uploads, usable as vertex, index or constant data and as
// the source of a copy. Render thread only.
// An allocation stays valid until Restart(), which follows the slot's fence.
class UploadRing {
 public:
  static constexpr uint64_t kChunkBytes = 64 << 20;

  struct Allocation {
    rhi::RenderBuffer* buffer = nullptr;
    uint64_t offset = 0;
    uint8_t* data = nullptr;
    uint64_t device_address = 0;

    rhi::RenderBufferReference Reference() const { return {buffer, offset}; }
  };

  explicit UploadRing(rhi::RenderDevice& device) : device_(device) {}

  // Empty when the request is larger than a chunk or the device is out of memory.
  // `alignment` is a power of two.
  std::optional<Allocation> Allocate(uint64_t bytes, uint64_t alignment) {
    if (bytes > kChunkBytes) return std::nullopt;
    uint64_t offset = AlignUp(cursor_, alignment);
    if (offset + bytes > kChunkBytes) {
      if (!OpenNextChunk()) return std::nullopt;
      offset = 0;
    }
    cursor_ = offset + bytes;
    return Allocation{open_.buffer, offset, open_.data + offset, open_.device_address + offset};
  }
  // Lets the next allocation overlap the last `bytes` of the one just made, which nothing will read
  // although its descriptor covers them.
  void GiveBack(uint64_t bytes) { cursor_ -= bytes; }
  // Allocates and fills.
  std::optional<Allocation> Upload(std::span<const uint8_t> bytes, uint64_t alignment);

  // The chunks are kept for the slot's next frame.
  void Restart();

  size_t chunk_count() const { return chunks_.size(); }

 private:
  static constexpr uint64_t kNoOpenChunk = kChunkBytes + 1;

  bool OpenNextChunk();

  rhi::RenderDevice& device_;
  std::vector<MappedBuffer> chunks_;
  size_t next_chunk_ = 0;
  Allocation open_;  // The start of the chunk in use.
  uint64_t cursor_ = kNoOpenChunk;
};

}  // namespace sarn::native
