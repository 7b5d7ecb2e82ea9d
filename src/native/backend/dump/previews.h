#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <vector>

#include "native/backend/dump/dump_file.h"
#include "native/backend/dump/readback_buffer.h"
#include "native/backend/overlays/overlays.h"
#include "native/backend/targets/occlusion_queries.h"
#include "native/xenos/texture_fetch.h"

namespace sarn::native {

// What "index.txt" says of a preview.
struct DumpInfo {
  uint32_t key = 0;    // A guest address, or a mark for the kind of preview.
  uint32_t tag = 0;    // A resolve's flags, or likewise a mark.
  uint32_t width = 0;  // Of the source, in guest pixels.
  uint32_t height = 0;
  TextureFetch fetch = {};
};

// A dump's numbered pictures of 640 x 360. Taking one ends the open pass; it is dropped when the
// frame has too many or the device is out of memory. Render thread only.
class Previews {
 public:
  Previews(rhi::RenderDevice& device, ImageFactory& images, RenderPasses& passes,
           Overlays& overlays, OcclusionQueries& queries);

  void Restart();
  // Also the number that the next one will get.
  uint32_t count() const { return static_cast<uint32_t>(previews_.size()); }

  // `image` is ready to be sampled. With `alpha`, shows its alpha as grey.
  void DumpTexture(Frame& frame, const Image& image, const DumpInfo& info, bool alpha = false);
  // As the draws so far have left it. Does nothing for a multisampled target.
  void DumpTarget(Frame& frame, RenderTarget& target, uint32_t key, uint32_t tag,
                  bool alpha = false);

  // After the frame's fence: the pictures, their index, and for each resolve a picture of what
  // guest memory holds in its place.
  void Write(FileBatch& files, PhysicalMemory memory) const;

 private:
  struct Preview {
    DumpInfo info;
    uint32_t format;
    std::span<const uint8_t> pixels;
  };

  bool CreateCanvas();
  bool CreateReadback();
  void Draw(Frame& frame, const Image& image, bool alpha);

  rhi::RenderDevice& device_;
  ImageFactory& images_;
  RenderPasses& passes_;
  Overlays& overlays_;
  OcclusionQueries& queries_;

  Image canvas_;
  std::unique_ptr<rhi::RenderFramebuffer> framebuffer_;
  ReadbackBuffer readback_;
  std::vector<Preview> previews_;
};

}  // namespace sarn::native
