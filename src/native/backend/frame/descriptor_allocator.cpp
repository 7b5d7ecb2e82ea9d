/*
 * Gives out the most recently freed index first, then the next never used one, and
 * kOverflowDescriptor once both have run out.
 */
#include "native/backend/frame/descriptor_allocator.h"

#include "base/log.h"

namespace sarn::native {
namespace {

constexpr uint64_t kMaxWarnings = 8;

}  // namespace

uint32_t DescriptorAllocator::AllocDescriptor() {
  if (!free_list_.empty()) {
    const uint32_t index = free_list_.back();
    free_list_.pop_back();
    return index;
  }
  if (next_unused_ < kTextureDescriptors) return next_unused_++;
  if (++failures_ <= kMaxWarnings) {
    SARN_LOG_WARN(
        "[native] texture descriptor heap full ({} cached textures); resource left unbound",
        cached_textures_());
  }
  return kOverflowDescriptor;
}

void DescriptorAllocator::Free(std::span<const uint32_t> indices) {
  for (const uint32_t index : indices) {
    // A reserved index on the free list would be handed out later, and its new owner would
    // overwrite a null texture.
    if (index >= kReservedDescriptors) free_list_.push_back(index);
  }
}

}  // namespace sarn::native
