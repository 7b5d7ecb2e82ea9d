#include "render_interface/vulkan/sampler.h"

#include "render_interface/vulkan/translate.h"

namespace rhi {

VulkanSampler::VulkanSampler(const DeviceContext& context, const RenderSamplerDesc& desc) {
  constexpr auto kBorder = RenderTextureAddressMode::BORDER;
  const bool has_border =
      desc.addressU == kBorder || desc.addressV == kBorder || desc.addressW == kBorder;
  EnumTranslator translate;
  const VkSamplerCreateInfo info = {
      .sType = VK_STRUCTURE_TYPE_SAMPLER_CREATE_INFO,
      .magFilter = translate(desc.magFilter),
      .minFilter = translate(desc.minFilter),
      .mipmapMode = translate(desc.mipmapMode),
      .addressModeU = translate(desc.addressU),
      .addressModeV = translate(desc.addressV),
      .addressModeW = translate(desc.addressW),
      .mipLodBias = desc.mipLODBias,
      .anisotropyEnable = desc.anisotropyEnabled,
      .maxAnisotropy = static_cast<float>(desc.maxAnisotropy),
      .compareEnable = desc.comparisonEnabled,
      .compareOp = translate(desc.comparisonFunc, desc.comparisonEnabled),
      .minLod = desc.minLOD,
      .maxLod = desc.maxLOD,
      .borderColor = translate(desc.borderColor, has_border)};
  if (translate.all_known()) {
    sampler_ = decltype(sampler_)::Create(context.vk, vkCreateSampler, info, "vkCreateSampler");
  } else {
    Refuse("sampler", "unknown enumerator");
  }
  setValid(static_cast<bool>(sampler_));
}

}  // namespace rhi
