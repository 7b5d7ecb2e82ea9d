/*
 * Indexes created shaders by object address and by microcode hash, and has each distinct microcode
 * analysed for the constants it reads. Register fills the maps under one mutex, and the lookups
 * take the same mutex. Its last step raises the generation, which makes each ShaderLookupCache
 * fetch its entries again.
 */
#include "native/capture/shader_registry.h"

#include <xxhash.h>

#include "native/capture/shader_container.h"

namespace sarn::native {

uint64_t ShaderRegistry::Register(uint32_t object, ShaderStage stage,
                                  std::span<const uint8_t> container) {
  ShaderInfo info;
  // Hashing reads only the caller's bytes, so it stays outside the lock.
  info.hash = XXH3_64bits(container.data(), container.size());
  const std::optional<std::span<const uint8_t>> microcode = MicrocodeOf(container);
  if (microcode) info.ucode_hash = XXH3_64bits(microcode->data(), microcode->size());

  std::lock_guard lock(mutex_);
  if (microcode) info.constants = &ConstantsOf(*microcode, info.ucode_hash, stage);
  objects_[object] = info;
  ucode_containers_[info.ucode_hash] = info.hash;
  generation_.fetch_add(1, std::memory_order_release);
  return info.hash;
}

const ConstantUse& ShaderRegistry::ConstantsOf(std::span<const uint8_t> microcode,
                                               uint64_t ucode_hash, ShaderStage stage) {
  const bool pixel = stage == ShaderStage::kPixel;
  // The caller must hold the mutex. A pixel shader flips the key's lowest bit, so hash 0x10 is
  // stored under 0x11. A failed analysis leaves All() in place and is not retried.
  const auto [entry, is_new] = constant_uses_.try_emplace(ucode_hash ^ pixel, ConstantUse::All());
  const auto words = static_cast<uint32_t>(microcode.size() / 4);
  std::array<uint64_t, 4> bits{};
  if (is_new && words != 0 && analyzer_(pixel, microcode.data(), words, bits.data())) {
    entry->second = ConstantUse::FromBitmap(bits);
  }
  return entry->second;
}

ShaderInfo ShaderRegistry::Find(uint32_t object) const {
  std::lock_guard lock(mutex_);
  const auto found = objects_.find(object);
  return found == objects_.end() ? ShaderInfo{} : found->second;
}

uint64_t ShaderRegistry::ContainerForUcode(uint64_t ucode_hash) const {
  std::lock_guard lock(mutex_);
  const auto found = ucode_containers_.find(ucode_hash);
  return found == ucode_containers_.end() ? 0 : found->second;
}

}  // namespace sarn::native
