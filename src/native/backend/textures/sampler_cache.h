#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "native/backend/frame/device_objects.h"
#include "native/xenos/texture_fetch.h"

namespace sarn::native {

// The player's say in how textures are filtered.
struct SamplerSettings {
  int32_t max_anisotropy = 16;
  int32_t skipped_mips = 0;
  bool point_float32 = false;

  static SamplerSettings FromCvars();
};

rhi::RenderSamplerDesc DescribeSampler(const TextureFetch& fetch, const SamplerSettings& settings);

// Fills the bindless sampler array, one entry per distinct description. Render thread only.
class SamplerCache {
 public:
  explicit SamplerCache(const DeviceObjects& objects);

  // False when not even the default sampler could be made.
  bool IsUsable() const { return !samplers_.empty(); }

  // Both give kDefaultSampler when the array is full or the device refuses the sampler.
  uint32_t SamplerDescriptor(const TextureFetch& fetch);
  uint32_t Sampler(const rhi::RenderSamplerDesc& desc);

 private:
  const DeviceObjects& objects_;
  std::vector<std::unique_ptr<rhi::RenderSampler>> samplers_;
  std::unordered_map<uint64_t, uint32_t> indices_;
};

}  // namespace sarn::native
