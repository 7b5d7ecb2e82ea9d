/*
 * Creates samplers after bringing the requested settings within what the device supports.
 * FitToDevice adjusts a copy of the description, the constructor translates it, and the sampler is
 * created only if the translator knew the enumerators it was given. Otherwise the object is left
 * invalid with a null handle.
 */
#include "render_interface/vulkan/sampler.h"

#include <algorithm>

#include "render_interface/vulkan/translate.h"

namespace rhi {
namespace {

// The values are the game's, and a console allows more than some devices do.
RenderSamplerDesc FitToDevice(const DeviceContext& context, RenderSamplerDesc desc) {
  const VkPhysicalDeviceLimits& limits = context.properties.limits;
  // Vulkan rejects a bias beyond the limit in either direction: with a limit of 15, 20 becomes 15
  // and -20 becomes -15.
  desc.mipLODBias =
      std::clamp(desc.mipLODBias, -limits.maxSamplerLodBias, limits.maxSamplerLodBias);
  desc.anisotropyEnabled = desc.anisotropyEnabled && context.features.samplerAnisotropy;
  // The limit is a float and the request an integer: 32 against a limit of 16.0 becomes 16.
  desc.maxAnisotropy =
      std::min(desc.maxAnisotropy, static_cast<uint32_t>(limits.maxSamplerAnisotropy));
  if (!context.capabilities.samplerMirrorClampToEdge) {
    for (RenderTextureAddressMode* mode : {&desc.addressU, &desc.addressV, &desc.addressW}) {
      // The two modes agree for coordinates from -1 to 1. Beyond that they differ: at 1.25 MIRROR
      // samples at 0.75, while MIRROR_ONCE stays at the edge.
      if (*mode == RenderTextureAddressMode::MIRROR_ONCE) *mode = RenderTextureAddressMode::MIRROR;
    }
  }
  return desc;
}

}  // namespace

VulkanSampler::VulkanSampler(const DeviceContext& context, const RenderSamplerDesc& wanted) {
  const RenderSamplerDesc desc = FitToDevice(context, wanted);
  constexpr auto kBorder = RenderTextureAddressMode::BORDER;
  // The border colour has an effect only if an axis uses BORDER, just as the compare function
  // matters only with comparison enabled. Both conditions go to the translator with the value.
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
