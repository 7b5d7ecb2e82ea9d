/*
 * Keeps a query pool beside the host copy of its results. The vector is sized once in the
 * constructor, so the pointer from getResults stays good for the object's lifetime, while later
 * queries change what it points to.
 */
#pragma once

#include "render_interface/vulkan/common.h"

namespace rhi {

class VulkanQueryPool final : public RenderQueryPool {
 public:
  VulkanQueryPool(const DeviceContext& context, VkQueryType type, uint32_t count);

  void queryResults() override { queryFirstResults(getCount()); }
  const uint64_t* getResults() const override { return results_.data(); }
  uint32_t getCount() const override { return CountOf(results_); }
  void queryFirstResults(uint32_t count) override;

  VkQueryPool vk() const { return pool_.get(); }

 private:
  const DeviceContext& context_;
  VkQueryType type_;
  std::vector<uint64_t> results_;
  Owned<VkQueryPool, vkDestroyQueryPool> pool_;
};

}  // namespace rhi
