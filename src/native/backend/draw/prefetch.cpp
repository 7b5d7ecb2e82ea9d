#include "native/backend/draw/prefetch.h"

#include <algorithm>
#include <span>
#include <utility>

namespace sarn::native {
namespace {

constexpr size_t kCacheLine = 64;
// From there on the processor notices the pattern by itself.
constexpr uint32_t kPrefetchedConstants = 32;

// GCC takes a function that only prefetches for one without effects, and drops its calls.
void KeepPrefetches() { asm volatile(""); }

// Every line of a block of fixed size, unrolled: a prefetch cannot fault, and a loop would cost
// more than the prefetches themselves.
template <size_t kBytes>
void PrefetchLines(const uint8_t* at) {
  [at]<size_t... kLine>(std::index_sequence<kLine...>) {
    (__builtin_prefetch(at + kLine * kCacheLine), ...);
    KeepPrefetches();
  }(std::make_index_sequence<kBytes / kCacheLine>());
  __builtin_prefetch(at + kBytes - 1);
  KeepPrefetches();
}

// A damaged record may name a block outside the packet: one range check for the whole block.
template <size_t kBytes>
void PrefetchBlock(const FramePacket& packet, uint32_t offset) {
  const std::span<const uint8_t> block = packet.Bytes(offset, kBytes);
  if (!block.empty()) PrefetchLines<kBytes>(block.data());
}

void PrefetchConstants(const FramePacket& packet, uint32_t offset, const ConstantUse* use) {
  if (!use || use->runs.empty()) return;
  const ConstantUse::Run run = use->runs.front();
  const size_t bytes = std::min<uint32_t>(run.count, kPrefetchedConstants) * kFloatConstantBytes;
  const std::span<const uint8_t> constants =
      packet.Bytes(offset, uint64_t{run.start} * kFloatConstantBytes + bytes);
  if (constants.empty()) return;
  const uint8_t* const first = constants.data() + run.start * kFloatConstantBytes;
  for (size_t at = 0; at < bytes; at += kCacheLine) __builtin_prefetch(first + at);
  KeepPrefetches();
}

}  // namespace

void PrefetchDrawsAfter(const FramePacket& packet, uint32_t index) {
  // A record comes one draw earlier than the blocks that it names.
  if (size_t{index} + 2 >= packet.draws.size()) return;
  PrefetchLines<sizeof(DrawCommand)>(reinterpret_cast<const uint8_t*>(&packet.draws[index + 2]));

  const DrawCommand& next = packet.draws[index + 1];
  PrefetchBlock<xenos_regs::kImageBytes>(packet, next.regs_offset);
  if (next.fetch_offset != packet.draws[index].fetch_offset) {
    PrefetchBlock<kFetchBlockBytes>(packet, next.fetch_offset);
  }
  PrefetchConstants(packet, next.vs_consts_offset, next.vs_constants);
  PrefetchConstants(packet, next.ps_consts_offset, next.ps_constants);
  KeepPrefetches();
}

}  // namespace sarn::native
