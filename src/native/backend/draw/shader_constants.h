#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>

#include "native/backend/draw/shared_constants.h"
#include "native/backend/frame/frame.h"
#include "native/packet/frame_packet.h"

namespace sarn::native {

// A draw's three constant blocks in the upload ring.
struct ConstantBlocks {
  UploadRing::Allocation vertex;
  UploadRing::Allocation pixel;
  UploadRing::Allocation shared;
};

// Brings constants in front of the shaders. Render thread only.
class ShaderConstants {
 public:
  explicit ShaderConstants(rhi::RenderDevice& device) : device_(device) {}

  void StartFrame() { last_ = {}; }

  // Uploads the float constants that the draw's shaders read (all of them while dumping), unless
  // the previous draw's serve, and makes room for the shared block, which the caller fills.
  // False when a block is not in the packet or memory runs out.
  bool Upload(Frame& frame, const FramePacket& packet, const DrawCommand& draw,
              ConstantBlocks& blocks);

  // As device addresses for the desktop's shaders, and as a descriptor set for the phones'.
  void Bind(rhi::RenderCommandList& list, const ConstantBlocks& blocks);

 private:
  struct LastConstants {
    uint32_t arena_offset = 0;
    const ConstantUse* use = nullptr;  // Null: the whole block.
    UploadRing::Allocation allocation;
  };
  using Buffers = std::array<const rhi::RenderBuffer*, 3>;

  static bool ConstantUpload(Frame& frame, const FramePacket& packet, uint32_t arena_offset,
                             const ConstantUse* use, LastConstants& last);
  rhi::RenderDescriptorSet* ConstantSet(const Buffers& buffers);

  rhi::RenderDevice& device_;
  std::array<LastConstants, 2> last_ = {};
  // The ring has few buffers, so there are few sets. Null where the device refused one.
  std::map<Buffers, std::unique_ptr<rhi::RenderDescriptorSet>> sets_;
  Buffers last_buffers_ = {};
  rhi::RenderDescriptorSet* last_set_ = nullptr;
};

}  // namespace sarn::native
