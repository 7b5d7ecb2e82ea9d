/*
 * Declares a pool that owns its allocator handle but only refers to the context, which must
 * outlive it. Textures allocated from it must be gone before it is destroyed.
 */
#pragma once

#include "render_interface/vulkan/common.h"

namespace rhi {

class VulkanPool final : public RenderPool {
 public:
  VulkanPool(const DeviceContext& context, const RenderPoolDesc& desc);
  ~VulkanPool() override;

  std::unique_ptr<RenderBuffer> createBuffer(const RenderBufferDesc& desc) override;
  std::unique_ptr<RenderTexture> createTexture(const RenderTextureDesc& desc) override;

 private:
  const DeviceContext& context_;
  VmaPool pool_ = nullptr;
};

}  // namespace rhi
