#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "render_interface/device.h"

namespace sarn::test {

// A real Vulkan device under the validation layer. Every validation error fails the running test,
// leaks at destruction included, so declare it before whatever is made from it. One at a time.
class Gpu {
 public:
  struct Options {
    bool check_synchronization = false;  // Missing barriers are errors too.
    // The layer takes every draw to sample all of a bindless array; this excuses those hazards.
    bool bindless = false;
  };

  Gpu() : Gpu(Options{}) {}
  explicit Gpu(Options options);  // Throws when there is no device or no validation layer.
  ~Gpu();

  rhi::RenderDevice& device() { return *device_; }
  rhi::RenderCommandQueue& queue() { return *queue_; }

  // Records what `record` adds to an open list, submits it and waits for it.
  void Run(const std::function<void(rhi::RenderCommandList&)>& record);

  // A buffer of the upload heap that holds `bytes`.
  std::unique_ptr<rhi::RenderBuffer> Upload(std::span<const std::byte> bytes, uint32_t flags = 0);
  // Fills one level of one layer from tightly packed texels; leaves the texture in SHADER_READ.
  void WriteTexture(rhi::RenderTexture& texture, std::span<const std::byte> texels,
                    uint32_t level = 0, uint32_t layer = 0);

  // One level of one layer, tightly packed; of a depth-stencil texture, the depth. The texture goes
  // back to the layout that it had.
  std::vector<uint8_t> ReadTexture(rhi::RenderTexture& texture, uint32_t level = 0,
                                   uint32_t layer = 0);
  // The same as texels. For R8G8B8A8 the default gives 0xAABBGGRR.
  template <typename Texel = uint32_t>
  std::vector<Texel> ReadPixels(rhi::RenderTexture& texture, uint32_t level = 0,
                                uint32_t layer = 0) {
    const std::vector<uint8_t> bytes = ReadTexture(texture, level, layer);
    std::vector<Texel> texels(bytes.size() / sizeof(Texel));
    std::memcpy(texels.data(), bytes.data(), texels.size() * sizeof(Texel));
    return texels;
  }

  static const rhi::RenderTextureDesc& DescOf(const rhi::RenderTexture& texture);

 private:
  std::unique_ptr<rhi::RenderInterface> interface_;
  std::unique_ptr<rhi::RenderDevice> device_;
  std::unique_ptr<rhi::RenderCommandQueue> queue_;
  std::unique_ptr<rhi::RenderCommandList> list_;
  std::unique_ptr<rhi::RenderCommandFence> fence_;
};

// From now on every Vulkan instance of this process is validated as Gpu's is. For code that makes
// its own device.
void ValidateVulkan(Gpu::Options options = {});

}  // namespace sarn::test
