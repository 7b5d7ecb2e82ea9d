/*
 * Creates a query pool and copies its results to host memory, turning timestamps into nanoseconds.
 */
#include "render_interface/vulkan/query_pool.h"

#include <algorithm>
#include <span>

#include "render_interface/vulkan/translate.h"

namespace rhi {

VulkanQueryPool::VulkanQueryPool(const DeviceContext& context, VkQueryType type, uint32_t count)
    : context_(context), type_(type) {
  const VkQueryPoolCreateInfo info = {
      .sType = VK_STRUCTURE_TYPE_QUERY_POOL_CREATE_INFO, .queryType = type, .queryCount = count};
  // Vulkan does not allow a pool of zero queries, so a count of 0 leaves the object invalid.
  if (count > 0) {
    pool_ = decltype(pool_)::Create(context.vk, vkCreateQueryPool, info, "vkCreateQueryPool");
  }
  // Sized only on success, so a failed pool reports a count of 0 and queryFirstResults returns
  // before it uses the null handle.
  if (pool_) results_.resize(count);
  setValid(static_cast<bool>(pool_));
}

void VulkanQueryPool::queryFirstResults(uint32_t count) {
  const auto results = std::span(results_).first(std::min(count, getCount()));
  if (results.empty()) return;
  const VkResult result =
      vkGetQueryPoolResults(context_.vk, vk(), 0, CountOf(results), results.size_bytes(),
                            results.data(), sizeof(uint64_t), VK_QUERY_RESULT_64_BIT);
  const bool occlusion = type_ == VK_QUERY_TYPE_OCCLUSION;
  // No wait flag is passed, so unfinished occlusion queries are expected and keep their previous
  // values.
  if (occlusion && result == VK_NOT_READY) return;
  if (!Succeeded(result, "vkGetQueryPoolResults") || occlusion) return;
  // Converts in place, which is right only for ticks just fetched: values from an earlier call are
  // already in nanoseconds.
  for (uint64_t& value : results) {
    value = TicksToNanoseconds(value, context_.properties.limits.timestampPeriod);
  }
}

}  // namespace rhi
