/*
 * Describes how a resolved texture lies in guest memory and writes it there. GuestLayout::Of()
 * combines the texture's shape with the guest's fetch constant, and rejects what the shader has no
 * kind for. GuestLayoutWriter passes that description to a compute shader, which writes into a
 * buffer by address. CopyTexels() then moves texels between two memory blocks of the same layout
 * on the CPU.
 */
#include "native/backend/targets/guest_layout.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "native/backend/targets/target_shaders.h"
#include "native/xenos/untile.h"

namespace sarn::native {
namespace {

// See shaders/resolve_memory.comp.
struct MemoryPush {
  uint32_t texture_index;
  uint32_t width;
  uint32_t height;
  uint32_t pitch;
  // A 64-bit address as two words, which keeps the struct at 4-byte alignment and 36 bytes without
  // padding.
  uint32_t address[2];
  uint32_t texel_bytes_log2;
  uint32_t mode;
  float scale;
};

std::optional<GuestLayout::Kind> KindOf(rhi::RenderFormat format) {
  switch (format) {
    case rhi::RenderFormat::R16G16B16A16_FLOAT:
      return GuestLayout::Kind::kHalf4;
    case rhi::RenderFormat::R8G8B8A8_UNORM:
      return GuestLayout::Kind::kUnorm4;
    case rhi::RenderFormat::R32_FLOAT:
      return GuestLayout::Kind::kFloat;
    case rhi::RenderFormat::R16G16_FLOAT:
      return GuestLayout::Kind::kHalf2;
    default:
      return std::nullopt;
  }
}

// Kind takes bits 0 to 7, endianness starts at bit 8 and the linear flag is bit 16: kind 1,
// endianness 2 and linear pack to 0x10201.
uint32_t ShaderMode(const GuestLayout& layout) {
  return static_cast<uint32_t>(layout.kind) | static_cast<uint32_t>(layout.endian) << 8 |
         uint32_t{layout.linear} << 16;
}

}  // namespace

uint32_t AlignedPitch(const TextureFetch& fetch, uint32_t width) {
  // A pitch of 0 falls back to the width rounded up to 32 texels, so 100 becomes 128.
  return fetch.Pitch() != 0 ? fetch.Pitch() : AlignUp(width, 32);
}

std::optional<GuestLayout> GuestLayout::Of(const ResolvedShape& shape, const TextureFetch& fetch) {
  const std::optional<Kind> kind = KindOf(shape.format);
  const uint32_t pitch = AlignedPitch(fetch, shape.width);
  // With a pitch below the width, rows would overlap in memory.
  if (!kind || pitch < shape.width) return std::nullopt;
  return GuestLayout{*kind, shape.width, shape.height, pitch, fetch.Endianness(), !fetch.Tiled()};
}

// Both spans use guest offsets and must reach the last texel's. Bytes outside width and height,
// such as the padding up to the pitch, stay untouched in the destination.
void GuestLayout::CopyTexels(std::span<const uint8_t> from, std::span<uint8_t> to) const {
  const uint32_t log2 = TexelBytesLog2();
  // A linear row is one piece; a tiled one is contiguous only for a short run, after which the
  // offset must be computed again.
  const uint32_t run = linear ? width : TiledRunBlocks(log2);
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; x += run) {
      // Widened before multiplying so that large surfaces do not wrap. Row 2 at pitch 128 with
      // 4-byte texels starts at byte 1024.
      const size_t offset = linear
                                ? size_t{y} * pitch << log2
                                : quor::graphics::texture_util::GetTiledOffset2D(x, y, pitch, log2);
      // The last run is cut at the width: with runs of 8 and a width of 100, the one at 96 copies
      // 4 texels.
      std::memcpy(&to[offset], &from[offset], std::min(run, width - x) << log2);
    }
  }
}

GuestLayoutWriter::GuestLayoutWriter(const DeviceObjects& objects, RenderPasses& passes)
    : objects_(objects),
      passes_(passes),
      layout_(CreateLayout(objects.device, std::array{TextureSetDesc()}, sizeof(MemoryPush),
                           rhi::RenderShaderStageFlags::COMPUTE)),
      pipeline_(CreateComputePipeline(objects, layout_.get(), TargetShader::kResolveMemory)) {}

void GuestLayoutWriter::WriteGuestLayout(Frame& frame, ResolvedTexture& texture,
                                         const GuestLayout& layout, AddressedBuffer& buffer,
                                         uint64_t offset) {
  // The texture must be readable and the buffer ready for compute before the dispatch, so both
  // barriers come first.
  passes_.TransitionForStorage(frame, texture, rhi::RenderTextureLayout::SHADER_READ);
  passes_.BufferBarrier(frame, *buffer.buffer, rhi::RenderBarrierStages::COMPUTE);
  passes_.BeginCompute(frame, "writeback compute");

  MemoryPush push = {.texture_index = texture.sampled.descriptor,
                     .width = layout.width,
                     .height = layout.height,
                     .pitch = layout.pitch,
                     .address = {},
                     .texel_bytes_log2 = layout.TexelBytesLog2(),
                     .mode = ShaderMode(layout),
                     .scale = texture.shape.scale};
  // Stores the low word first, at the place in the buffer where this texture begins.
  StoreLittle<uint64_t>(push.address, buffer.address + offset);
  rhi::RenderCommandList& list = frame.list;
  list.setComputePipelineLayout(layout_.get());
  list.setPipeline(pipeline_.get());
  list.setComputeDescriptorSet(objects_.texture_set.get(), 0);
  list.setComputePushConstants(0, &push, 0, sizeof push);
  // Covers width and height only; the pitch just decides where the rows land.
  DispatchOver(list, layout.width, layout.height);
}

}  // namespace sarn::native
