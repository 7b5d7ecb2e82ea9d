#include "native/backend/draw/prefetch.h"

#include <algorithm>
#include <span>

namespace sarn::native {
namespace {

constexpr size_t kCacheLine = 64;
// From there on the processor notices the pattern by itself.
constexpr uint32_t kPrefetchedConstants = 32;

void Prefetch(std::span<const uint8_t> bytes) {
  for (size_t at = 0; at < bytes.size(); at += kCacheLine) __builtin_prefetch(&bytes[at]);
  asm volatile("");  // Or GCC drops the calls of a function that seems to do nothing.
}

void PrefetchConstants(const FramePacket& packet, uint32_t offset, const ConstantUse* use) {
  if (!use || use->runs.empty()) return;
  const ConstantUse::Run run = use->runs.front();
  Prefetch(packet.Bytes(offset + run.start * kFloatConstantBytes,
                        std::min<uint32_t>(run.count, kPrefetchedConstants) * kFloatConstantBytes));
}

}  // namespace

void PrefetchDrawsAfter(const FramePacket& packet, uint32_t index) {
  // A record comes one draw earlier than the blocks that it names.
  if (size_t{index} + 2 >= packet.draws.size()) return;
  Prefetch(AsBytes(std::span(&packet.draws[index + 2], 1)));

  const DrawCommand& next = packet.draws[index + 1];
  Prefetch(packet.Bytes(next.regs_offset, xenos_regs::kImageBytes));
  if (next.fetch_offset != packet.draws[index].fetch_offset) {
    Prefetch(packet.Bytes(next.fetch_offset, kFetchBlockBytes));
  }
  PrefetchConstants(packet, next.vs_consts_offset, next.vs_constants);
  PrefetchConstants(packet, next.ps_consts_offset, next.ps_constants);
}

}  // namespace sarn::native
