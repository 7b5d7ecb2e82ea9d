#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

#include "native/backend/dump/dump_file.h"
#include "native/backend/dump/readback_buffer.h"
#include "native/backend/targets/resolved_textures.h"

namespace sarn::native {

// A dump's "small_values.txt": the texel at the centre of each resolve as numbers, which tell more
// than a picture of something like an average brightness. At most 160 a frame; positions are host
// texels. Adding one ends the open pass. Render thread only.
class SmallValues {
 public:
  SmallValues(rhi::RenderDevice& device, RenderPasses& passes) : readback_(device, passes) {}

  void Restart();

  // After the copy: the destination's value and, where it can be read, the one it was made from.
  void AddResolve(Frame& frame, const ResolvePlan& plan, uint32_t preview);
  // Belongs to the resolve added last.
  void AddDepthPack(Frame& frame, ResolvedTexture& pack);

  // After the frame's fence. No file without values.
  void Write(FileBatch& files) const;

 private:
  struct SmallDump {
    uint32_t preview;
    const char* label;
    rhi::RenderRect rect;
    rhi::RenderFormat format;
    std::span<const uint8_t> texels;
  };

  void Add(Frame& frame, Image& image, const rhi::RenderRect& rect, const char* label);

  ReadbackBuffer readback_;
  std::vector<SmallDump> dumps_;
  uint32_t preview_ = 0;
};

}  // namespace sarn::native
