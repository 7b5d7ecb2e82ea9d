/*
 * Keeps a shader module with the name of its entry point. Whether the bytes were accepted is told
 * by isValid, which pipeline creation checks before it asks for a Stage.
 */
#pragma once

#include "render_interface/vulkan/common.h"

namespace rhi {

class VulkanShader final : public RenderShader {
 public:
  VulkanShader(const DeviceContext& context, const void* data, uint64_t size,
               const char* entry_point);

  void setName(const std::string&) override {}

  VkPipelineShaderStageCreateInfo Stage(VkShaderStageFlagBits stage,
                                        const VkSpecializationInfo* constants) const;

 private:
  bool Create(VkDevice device, const void* data, uint64_t size);

  std::string entry_point_;
  Owned<VkShaderModule, vkDestroyShaderModule> module_;
};

}  // namespace rhi
