/*
 * Turns guest fetch constants into host sampler descriptions and gives each distinct description
 * an index in the bindless sampler set. DescribeSampler combines the guest's state with the
 * player's settings, and Sampler looks the result up by a hash of its fields before it creates
 * anything. The constructor requests the default sampler first, so that one takes index 0 if the
 * device accepts it.
 */
#include "native/backend/textures/sampler_cache.h"

#include <xxhash.h>

#include <algorithm>
#include <bit>
#include <limits>

#include "native/backend/frame/cvars.h"

namespace sarn::native {
namespace {

// The table has eight entries, so guest_mode must be below 8. Some guest modes share a host mode:
// 2 and 4 both become CLAMP, 3 and 5 both MIRROR_ONCE.
rhi::RenderTextureAddressMode AddressMode(uint32_t guest_mode) {
  using enum rhi::RenderTextureAddressMode;
  static constexpr rhi::RenderTextureAddressMode kModes[] = {
      WRAP, MIRROR, CLAMP, MIRROR_ONCE, CLAMP, MIRROR_ONCE, BORDER, BORDER};
  return kModes[guest_mode];
}

bool Has32BitChannels(GuestFormat format) {
  using enum GuestFormat;
  static constexpr GuestFormat kFormats[] = {k_24_8,        k_24_8_FLOAT,     k_32,
                                             k_32_32,       k_32_32_32_32,    k_32_FLOAT,
                                             k_32_32_FLOAT, k_32_32_32_FLOAT, k_32_32_32_32_FLOAT};
  return std::ranges::count(kFormats, format) != 0;
}

void SetFilters(rhi::RenderSamplerDesc& desc, const TextureFetch& fetch,
                const SamplerSettings& settings) {
  // Overrides whatever the fetch asks for: such a texture gets nearest filtering throughout and no
  // anisotropy.
  const bool point_only = settings.point_float32 && Has32BitChannels(fetch.Format());
  const uint32_t anisotropy_code = point_only ? 0 : fetch.AnisotropyCode();
  // A nonzero anisotropy code makes the min, mag and mip filters linear, even where the fetch
  // names point filtering.
  const auto is_linear = [&](GuestFilter filter) {
    return !point_only && (anisotropy_code != 0 || filter == GuestFilter::kLinear);
  };
  using rhi::RenderFilter;
  desc.minFilter = is_linear(fetch.MinFilter()) ? RenderFilter::LINEAR : RenderFilter::NEAREST;
  desc.magFilter = is_linear(fetch.MagFilter()) ? RenderFilter::LINEAR : RenderFilter::NEAREST;
  desc.mipmapMode =
      is_linear(fetch.MipFilter()) ? rhi::RenderMipmapMode::LINEAR : rhi::RenderMipmapMode::NEAREST;

  // Codes 1 to 5 stand for 1, 2, 4, 8 and 16 samples, and 0 counts as 1. The player's setting only
  // lowers this: code 4 wants 8, and a setting of 4 makes it 4. A setting of 0 or less gives 1,
  // which turns anisotropy off.
  const int32_t wanted = 1 << (std::clamp(anisotropy_code, 1u, 5u) - 1);
  desc.maxAnisotropy = std::clamp(settings.max_anisotropy, 1, wanted);
  desc.anisotropyEnabled = desc.maxAnisotropy > 1;
}

void SetLodRange(rhi::RenderSamplerDesc& desc, const TextureFetch& fetch,
                 const SamplerSettings& settings) {
  desc.mipLODBias = fetch.LodBias();
  desc.minLOD = static_cast<float>(fetch.MinMipLevel());
  if (fetch.MipFilter() == GuestFilter::kBaseMap) {
    // A range of exactly one level would never count as minification.
    desc.maxLOD = desc.minLOD + 0.25f;
    // Leaves before skipped_mips is applied, so the setting has no effect on textures that use
    // just their base map.
    return;
  }
  desc.maxLOD = std::max(desc.minLOD, static_cast<float>(fetch.MaxMipLevel()));
  // Skipping stops at the last level: with levels 0 to 3 and five skipped mips, minLOD becomes 3.
  // Negative settings skip nothing.
  desc.minLOD =
      std::min(desc.maxLOD, desc.minLOD + static_cast<float>(std::max(settings.skipped_mips, 0)));
}

// Hashes the fields one by one, since padding inside the struct could differ between equal
// descriptions. A field that is added to the description needs a word here too, or descriptions
// that differ only in it would share a sampler.
uint64_t KeyOf(const rhi::RenderSamplerDesc& desc) {
  const auto word = [](auto field) { return static_cast<uint32_t>(field); };
  const auto bits = [](float field) { return std::bit_cast<uint32_t>(field); };
  const uint32_t fields[] = {word(desc.minFilter),
                             word(desc.magFilter),
                             word(desc.mipmapMode),
                             word(desc.addressU),
                             word(desc.addressV),
                             word(desc.addressW),
                             bits(desc.mipLODBias),
                             desc.maxAnisotropy,
                             word(desc.anisotropyEnabled),
                             word(desc.comparisonFunc),
                             word(desc.comparisonEnabled),
                             word(desc.borderColor),
                             bits(desc.minLOD),
                             bits(desc.maxLOD)};
  return XXH3_64bits(fields, sizeof fields);
}

}  // namespace

SamplerSettings SamplerSettings::FromCvars() {
  return {.max_anisotropy = SARN_GET(sarn_native_max_anisotropy),
          .skipped_mips = SARN_GET(sarn_native_texture_min_lod),
          .point_float32 = SARN_GET(sarn_native_point_float32)};
}

rhi::RenderSamplerDesc DescribeSampler(const TextureFetch& fetch, const SamplerSettings& settings) {
  rhi::RenderSamplerDesc desc = {.addressU = AddressMode(fetch.AddressModeU()),
                                 .addressV = AddressMode(fetch.AddressModeV()),
                                 .addressW = AddressMode(fetch.AddressModeW()),
                                 .borderColor = fetch.HasWhiteBorder()
                                                    ? rhi::RenderBorderColor::OPAQUE_WHITE
                                                    : rhi::RenderBorderColor::TRANSPARENT_BLACK};
  SetFilters(desc, fetch, settings);
  SetLodRange(desc, fetch, settings);
  return desc;
}

SamplerCache::SamplerCache(const DeviceObjects& objects) : objects_(objects) {
  constexpr auto kClamp = rhi::RenderTextureAddressMode::CLAMP;
  Sampler({.addressU = kClamp,
           .addressV = kClamp,
           .addressW = kClamp,
           .maxLOD = std::numeric_limits<float>::max()});
}

uint32_t SamplerCache::SamplerDescriptor(const TextureFetch& fetch) {
  // The settings are read at each call, so a change leads to new descriptions and new entries,
  // while the samplers made before keep their places.
  return Sampler(DescribeSampler(fetch, SamplerSettings::FromCvars()));
}

uint32_t SamplerCache::Sampler(const rhi::RenderSamplerDesc& desc) {
  const uint64_t key = KeyOf(desc);
  if (const auto known = indices_.find(key); known != indices_.end()) return known->second;
  if (samplers_.size() == kSamplerDescriptors) return kDefaultSampler;

  std::unique_ptr<rhi::RenderSampler> sampler = objects_.device.createSampler(desc);
  // The refusal is remembered under the key, so the device is not asked again for this
  // description.
  if (!rhi::IsValid(sampler.get())) return indices_[key] = kDefaultSampler;
  // Samplers are only ever appended, so an index that was handed out stays valid.
  const auto index = static_cast<uint32_t>(samplers_.size());
  objects_.sampler_set->setSampler(index, sampler.get());
  samplers_.push_back(std::move(sampler));
  return indices_[key] = index;
}

}  // namespace sarn::native
