/*
 * Copies a draw's float constants from the packet into the upload ring and binds them together
 * with the shared block. Upload() yields the allocations that Bind() then takes. The last vertex
 * and pixel blocks are remembered separately, so a draw that changes one uploads only that one.
 */
#include "native/backend/draw/shader_constants.h"

#include "native/xenos/byte_swap.h"

namespace sarn::native {
namespace {

constexpr uint64_t kBlockAlignment = 256;

// Each run keeps its place in the block, so shaders index constants as in the full block. The gaps
// between runs stay unwritten.
void CopyRuns(std::span<const uint8_t> block, const ConstantUse& use, uint8_t* target) {
  for (const ConstantUse::Run& run : use.runs) {
    const size_t at = run.start * kFloatConstantBytes;
    CopySwapped<uint32_t>(block.subspan(at, run.count * kFloatConstantBytes), target + at);
  }
}

}  // namespace

bool ShaderConstants::Upload(Frame& frame, const FramePacket& packet, const DrawCommand& draw,
                             ConstantBlocks& blocks) {
  auto& [vertex, pixel] = last_;
  if (!ConstantUpload(frame, packet, draw.vs_consts_offset, draw.vs_constants, vertex) ||
      !ConstantUpload(frame, packet, draw.ps_consts_offset, draw.ps_constants, pixel)) {
    return false;
  }
  // The shared block gets new room for every draw, even when both float blocks are reused.
  const auto shared = frame.upload.Allocate(sizeof(XenosSharedConstants), kBlockAlignment);
  if (shared) blocks = {vertex.allocation, pixel.allocation, *shared};
  return shared.has_value();
}

void ShaderConstants::Bind(rhi::RenderCommandList& list, const ConstantBlocks& blocks) {
  const auto& [vertex, pixel, shared] = blocks;
  const uint64_t addresses[] = {vertex.device_address, pixel.device_address, shared.device_address};
  list.setGraphicsPushConstants(0, addresses, 0, sizeof(addresses));

  const Buffers buffers = {vertex.buffer, pixel.buffer, shared.buffer};
  // The set depends on the buffers alone. Moving within them changes only the dynamic offsets, so
  // most lookups in the map are avoided.
  if (buffers != last_buffers_) {
    last_buffers_ = buffers;
    last_set_ = ConstantSet(buffers);
  }
  if (!last_set_) return;
  const uint32_t offsets[] = {static_cast<uint32_t>(vertex.offset),
                              static_cast<uint32_t>(pixel.offset),
                              static_cast<uint32_t>(shared.offset)};
  list.setGraphicsDescriptorSetDynamic(last_set_, kConstantSet, offsets, std::size(offsets));
}

bool ShaderConstants::ConstantUpload(Frame& frame, const FramePacket& packet, uint32_t arena_offset,
                                     const ConstantUse* use, LastConstants& last) {
  // Null also rules out reusing a partial upload below, because only a whole block matches it.
  if (frame.dumping) use = nullptr;
  // A whole block serves any later use of the same offset, but a partial one serves only the
  // identical use, compared by pointer.
  if (last.allocation.buffer && last.arena_offset == arena_offset &&
      (last.use == use || !last.use)) {
    return true;
  }
  const std::span<const uint8_t> block = packet.Bytes(arena_offset, kConstantBlockBytes);
  if (block.empty()) return false;
  const auto allocation = frame.upload.Allocate(kConstantBlockBytes, kBlockAlignment);
  if (!allocation) return false;
  const ConstantUse& read = use ? *use : ConstantUse::All();
  CopyRuns(block, read, allocation->data);
  // The size given back names no allocation, so this must come before the next Allocate().
  frame.upload.GiveBack((kFloatConstants - read.count) * kFloatConstantBytes);
  last = {arena_offset, use, *allocation};
  return true;
}

rhi::RenderDescriptorSet* ShaderConstants::ConstantSet(const Buffers& buffers) {
  // The entry is made before the set, so a refusal leaves a null behind and the device is not
  // asked again for these buffers.
  const auto [entry, is_new] = sets_.try_emplace(buffers);
  if (!is_new) return entry->second.get();

  std::unique_ptr<rhi::RenderDescriptorSet> set = device_.createDescriptorSet(ConstantSetDesc());
  if (!rhi::IsValid(set.get())) return nullptr;
  set->setBuffer(0, buffers[0], kConstantBlockBytes);
  set->setBuffer(1, buffers[1], kConstantBlockBytes);
  set->setBuffer(2, buffers[2], sizeof(XenosSharedConstants));
  entry->second = std::move(set);
  return entry->second.get();
}

}  // namespace sarn::native
