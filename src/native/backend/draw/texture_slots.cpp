/*
 * Fill() has two shortcuts: a block at the same address as the last one is skipped whole, and
 * otherwise each texture's fetch constant is looked up in a memo before the caches are asked.
 * Forget() disables both, and dumping bypasses them.
 */
#include "native/backend/draw/texture_slots.h"

#include <bit>
#include <utility>

#include "native/xenos/floats.h"

namespace sarn::native {
namespace {

uint32_t MultiplicativeHash(const TextureFetch& fetch) {
  uint32_t hash = 0;
  for (const uint32_t word : fetch.dword) hash = (hash ^ word) * 0x9E3779B1;
  return hash;
}

// Back to no texture, in the slots that `slots` has a bit for.
void ClearSlots(XenosSharedConstants& shared, uint32_t slots) {
  auto& [flat, volume, cube] = shared.texture_indices;
  // Each step drops the lowest set bit: 0b1010 clears slot 1, then slot 3.
  for (; slots != 0; slots &= slots - 1) {
    const auto slot = static_cast<uint32_t>(std::countr_zero(slots));
    flat[slot] = kNull2dDescriptor;
    volume[slot] = kNull3dDescriptor;
    cube[slot] = kNullCubeDescriptor;
    shared.sampler_indices[slot] = kDefaultSampler;
    shared.exponent_scales[slot] = 1;
  }
}

}  // namespace

void TextureSlots::Fill(Frame& frame, const uint8_t* block, XenosSharedConstants& shared) {
  if (block == last_block_ && !frame.dumping) {
    ++frame.period.textures.reused_blocks;
    return;
  }
  last_block_ = block;
  // Only the slots that the previous block filled need resetting. At the first call that is all of
  // them, which initialises the block.
  ClearSlots(shared, std::exchange(textured_, 0));
  for (uint32_t slot = 0; slot < kFetchSlots; ++slot) {
    const uint8_t* const words = block + slot * kFetchConstantBytes;
    // Few slots hold a texture, and the others need not be decoded.
    if (!TextureFetch::HoldsTexture(words)) continue;
    const TextureFetch fetch = TextureFetch::FromGuestBytes(words);
    textured_ |= 1u << slot;
    const Binding& binding = Find(frame, fetch);
    // The other two dimensions of this slot keep their null descriptors.
    shared.texture_indices[static_cast<size_t>(binding.texture.kind)][slot] =
        binding.texture.descriptor;
    shared.sampler_indices[slot] = binding.sampler;
    shared.exponent_scales[slot] = PowerOfTwo(fetch.ExponentAdjust());
  }
}

const TextureSlots::Binding& TextureSlots::Find(Frame& frame, const TextureFetch& fetch) {
  // The top 12 bits of the hash pick one of 4096 entries. Constants that collide replace each
  // other, so the returned reference holds only until the next call.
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
