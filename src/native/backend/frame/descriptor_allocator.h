#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "native/backend/frame/device_objects.h"

namespace sarn::native {

// Hands out indices of the bindless texture array. Render thread only.
class DescriptorAllocator {
 public:
  // `cached_textures` is asked only for the warning about a full array.
  explicit DescriptorAllocator(std::function<size_t()> cached_textures)
      : cached_textures_(std::move(cached_textures)) {}

  // kOverflowDescriptor when the array is full. That index shows a null texture and must not be
  // written.
  uint32_t AllocDescriptor();
  // Takes indices back once no frame in flight uses them; those of null textures are ignored.
  void Free(std::span<const uint32_t> indices);

  uint32_t next_unused() const { return next_unused_; }
  size_t free_list_size() const { return free_list_.size(); }
  size_t Available() const { return free_list_.size() + kTextureDescriptors - next_unused_; }

 private:
  std::function<size_t()> cached_textures_;
  uint32_t next_unused_ = kReservedDescriptors;
  std::vector<uint32_t> free_list_;
  uint64_t failures_ = 0;
};

}  // namespace sarn::native
