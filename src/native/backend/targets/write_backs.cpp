/*
 * Converts resolved textures to guest layout in a readback buffer and later copies the bytes into
 * guest memory. QueueWriteback reserves a range in the frame slot's buffer and either records the
 * conversion at once or leaves it to FinishFrame, which also records the barrier for host reads.
 * FrameComplete copies the bytes out and empties the slot, so it has to run before the slot is
 * used for another frame.
 */
#include "native/backend/targets/write_backs.h"

#include <algorithm>

#include "native/backend/frame/cvars.h"
#include "native/backend/watch/write_watch.h"

namespace sarn::native {
namespace {

constexpr uint32_t kMaxTexels = 128 * 128;
constexpr uint64_t kStagingBytes = 8 << 20;
constexpr uint64_t kStagingAlignment = 256;

}  // namespace

void WriteBacks::QueueWriteback(Frame& frame, ResolvedTexture& texture, bool keep_pass_open) {
  // The limit is on the area: 256 by 64 texels still pass, 256 by 128 do not.
  if (!writer_.available() || texture.shape.width * texture.shape.height > kMaxTexels) return;
  const std::optional<GuestLayout> layout = GuestLayout::Of(texture.shape, texture.fetch);
  if (!layout || frame.memory.Range(texture.address, layout->Bytes()).empty()) return;
  // The shader would read a null texture, and the game would take its zeros for the result.
  if (!texture.sampled.IsBound()) return;
  Slot& slot = slots_[frame.slot];
  if (!slot.staging.Reserve(device_, frame.retired, kStagingBytes, rhi::RenderHeapType::READBACK)) {
    return;
  }

  // A conversion that still lies ahead will read the new texels anyway; it only has to land later.
  const auto queued = std::ranges::find_if(slot.writebacks, [&](const Writeback& writeback) {
    return writeback.deferred && writeback.texture == &texture && writeback.layout == *layout;
  });
  if (queued != slot.writebacks.end()) {
    // Moves the entry to the end and keeps the others in order: with A, B, C queued, a new resolve
    // of A gives B, C, A. Where their guest ranges overlap, the latest resolve then lands last.
    std::rotate(queued, queued + 1, slot.writebacks.end());
    return;
  }

  const uint64_t offset = AlignUp(slot.used, kStagingAlignment);
  if (offset + layout->Bytes() > kStagingBytes) return;
  slot.used = offset + layout->Bytes();
  resolved_.MarkWrittenBack(texture.address);
  const bool deferred = defer_ || keep_pass_open;
  slot.writebacks.push_back({&texture, *layout, offset, deferred});
  if (!deferred) writer_.WriteGuestLayout(frame, texture, *layout, slot.staging, offset);
}

void WriteBacks::FinishFrame(Frame& frame) {
  // Read after this frame's resolves were queued, so a changed setting counts from the next frame;
  // queued entries keep their own flag.
  defer_ = SARN_GET(sarn_native_defer_writebacks);
  Slot& slot = slots_[frame.slot];
  if (slot.writebacks.empty()) return;
  for (const auto& [texture, layout, offset, deferred] : slot.writebacks) {
    if (deferred) writer_.WriteGuestLayout(frame, *texture, layout, slot.staging, offset);
  }
  // The fence alone does not make the shader's writes visible to the host.
  passes_.BufferBarrier(frame, *slot.staging.buffer, rhi::RenderBarrierStages::COPY);
}

void WriteBacks::FrameComplete(uint32_t slot_index, PhysicalMemory memory) {
  Slot& slot = slots_[slot_index];
  if (slot.writebacks.empty()) return;
  if (const auto* staged = static_cast<const uint8_t*>(slot.staging.buffer->map())) {
    for (const auto& [texture, layout, offset, deferred] : slot.writebacks) {
      const std::span<uint8_t> guest = memory.Range(texture->address, layout.Bytes());
      if (guest.empty()) continue;
      layout.CopyTexels({staged + offset, guest.size()}, guest);
      write_watch::Touch(texture->address, static_cast<uint32_t>(guest.size()));
      resolved_.WriteBackLanded(memory, texture->address);
    }
    slot.staging.buffer->unmap();
  }
  // Done even if mapping failed: those results are dropped, and the slot starts empty again.
  slot.writebacks.clear();
  slot.used = 0;
}

}  // namespace sarn::native
