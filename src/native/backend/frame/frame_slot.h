#pragma once

#include <cstdint>

#include "native/backend/frame/retire_list.h"
#include "native/backend/frame/upload_ring.h"

namespace sarn::native {

// Frames that may be in flight on the GPU at once.
inline constexpr uint32_t kFrameSlots = 2;

// What one frame in flight keeps alive until its fence has signalled.
struct FrameSlot {
  explicit FrameSlot(rhi::RenderDevice& device) : upload(device) {}

  UploadRing upload;
  RetireList retired;
};

}  // namespace sarn::native
