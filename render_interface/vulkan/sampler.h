/*
 * Wraps a sampler that is fixed at construction and destroyed with the object; check isValid
 * before using its handle.
 */
#pragma once

#include "render_interface/vulkan/common.h"

namespace rhi {

class VulkanSampler final : public RenderSampler {
 public:
  VulkanSampler(const DeviceContext& context, const RenderSamplerDesc& wanted);

  VkSampler vk() const { return sampler_.get(); }

 private:
  Owned<VkSampler, vkDestroySampler> sampler_;
};

}  // namespace rhi
