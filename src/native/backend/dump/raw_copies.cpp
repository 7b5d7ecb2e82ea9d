/*
 * Records copies of whole textures and buffers during a frame and writes them as files once the
 * frame's fence has passed. The readback buffer is made by the first copy, and each entry pairs a
 * finished file name with the place where its bytes will arrive.
 */
#include "native/backend/dump/raw_copies.h"

#include <fmt/core.h>

#include "support/files.h"

namespace sarn::native {
namespace {

constexpr uint64_t kCapacity = 256 << 20;
constexpr uint32_t kMaxWidth = 2048;
constexpr uint32_t kMaxHeight = 4096;
constexpr uint32_t kRowAlignment = 64;  // Texels.

}  // namespace

void RawCopies::Restart() {
  dumps_.clear();
  readback_.Restart();
}

void RawCopies::AddResolve(Frame& frame, ResolvedTexture& texture, uint32_t preview) {
  const uint32_t width = texture.texture_width;
  const uint32_t height = texture.texture_height;
  if (width > kMaxWidth || height > kMaxHeight || !readback_.Create(kCapacity)) return;
  // The pitch goes into the file name because a reader needs it to find the rows: a width of 1000
  // is stored in rows of 1024 texels.
  const uint32_t row_pitch = AlignUp(width, kRowAlignment);
  dumps_.push_back({fmt::format("{:03}_{:08X}_f{}_{}x{}_r{}.raw", preview, texture.address,
                                static_cast<uint32_t>(texture.format), width, height, row_pitch),
                    readback_.Copy(frame, texture, texture.Bounds(), row_pitch)});
}

void RawCopies::AddMemory(Frame& frame, uint32_t address, const rhi::RenderBuffer& buffer,
                          uint64_t bytes) {
  if (!readback_.Create(kCapacity)) return;
  dumps_.push_back({fmt::format("mem_{:08X}.bin", address), readback_.Copy(frame, buffer, bytes)});
}

void RawCopies::Write(FileBatch& files) const {
  for (const auto& [file_name, bytes] : dumps_) {
    // A copy that found no room still has its entry, with no bytes.
    if (!bytes.empty()) files.Bytes(file_name, bytes);
  }
}

}  // namespace sarn::native
