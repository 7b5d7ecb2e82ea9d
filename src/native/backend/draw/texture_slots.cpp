#include "native/backend/draw/texture_slots.h"

#include "native/xenos/floats.h"

namespace sarn::native {
namespace {

uint32_t MultiplicativeHash(const TextureFetch& fetch) {
  uint32_t hash = 0;
  for (const uint32_t word : fetch.dword) hash = (hash ^ word) * 0x9E3779B1;
  return hash;
}

void ClearSlots(XenosSharedConstants& shared) {
  auto& [flat, volume, cube] = shared.texture_indices;
  flat.fill(kNull2dDescriptor);
  volume.fill(kNull3dDescriptor);
  cube.fill(kNullCubeDescriptor);
  shared.sampler_indices.fill(kDefaultSampler);
  shared.exponent_scales.fill(1);
}

}  // namespace

void TextureSlots::Fill(Frame& frame, const uint8_t* block, XenosSharedConstants& shared) {
  if (block == last_block_ && !frame.dumping) {
    ++frame.period.textures.reused_blocks;
    return;
  }
  last_block_ = block;
  ClearSlots(shared);
  for (uint32_t slot = 0; slot < kFetchSlots; ++slot) {
    const TextureFetch fetch = TextureFetch::FromGuestBytes(block + slot * kFetchConstantBytes);
    if (!fetch.IsTexture()) continue;
    const Binding& binding = Find(frame, fetch);
    shared.texture_indices[static_cast<size_t>(binding.texture.kind)][slot] =
        binding.texture.descriptor;
    shared.sampler_indices[slot] = binding.sampler;
    shared.exponent_scales[slot] = PowerOfTwo(fetch.ExponentAdjust());
  }
}

const TextureSlots::Binding& TextureSlots::Find(Frame& frame, const TextureFetch& fetch) {
  Binding& binding = memo_[MultiplicativeHash(fetch) >> (32 - kMemoBits)];
  if (binding.generation == generation_ && binding.fetch == fetch && !frame.dumping) {
    ++frame.period.textures.memo_hits;
  } else {
    binding = {fetch, textures_.TextureDescriptor(frame, fetch), samplers_.SamplerDescriptor(fetch),
               generation_};
  }
  return binding;
}

}  // namespace sarn::native
