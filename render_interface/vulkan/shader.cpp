/*
 * Checks that a block of bytes looks like SPIR-V, makes a shader module from it and describes that
 * module as a pipeline stage.
 */
#include "render_interface/vulkan/shader.h"

#include <cstring>

namespace rhi {
namespace {

constexpr uint32_t kSpirvMagic = 0x07230203;
constexpr size_t kSpirvHeaderWords = 5;

}  // namespace

VulkanShader::VulkanShader(const DeviceContext& context, const void* data, uint64_t size,
                           const char* entry_point)
    : entry_point_(entry_point != nullptr ? entry_point : "") {
  setValid(Create(context.vk, data, size));
}

bool VulkanShader::Create(VkDevice device, const void* data, uint64_t size) {
  std::vector<uint32_t> words(size / sizeof(uint32_t));  // The caller's bytes need not be aligned.
  // A size of 22 gives 5 whole words but leaves 2 bytes over, and is refused. Passing this test
  // also means the copy below fits the vector exactly.
  if (data == nullptr || size % sizeof(uint32_t) != 0 || words.size() < kSpirvHeaderWords) {
    return Refuse("shader", "not SPIR-V");
  }
  std::memcpy(words.data(), data, size);
  // Compared in the host's byte order, so a module stored in the opposite order is refused.
  if (words[0] != kSpirvMagic) return Refuse("shader", "not SPIR-V");
  const VkShaderModuleCreateInfo info = {.sType = VK_STRUCTURE_TYPE_SHADER_MODULE_CREATE_INFO,
                                         .codeSize = size,
                                         .pCode = words.data()};
  module_ = decltype(module_)::Create(device, vkCreateShaderModule, info, "vkCreateShaderModule");
  return static_cast<bool>(module_);
}

VkPipelineShaderStageCreateInfo VulkanShader::Stage(VkShaderStageFlagBits stage,
                                                    const VkSpecializationInfo* constants) const {
  return {.sType = VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO,
          .stage = stage,
          .module = module_.get(),
          .pName = entry_point_.c_str(),
          .pSpecializationInfo = constants};
}

}  // namespace rhi
