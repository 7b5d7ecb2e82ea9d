#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <span>
#include <unordered_map>

#include "native/packet/guest_shader.h"

namespace sarn::native {

struct ShaderInfo {
  uint64_t hash = 0;
  uint64_t ucode_hash = 0;
  const ConstantUse* constants = &ConstantUse::All();
};

// What is known of each shader object that the game has created. Any thread.
class ShaderRegistry {
 public:
  // Marks the float constants that a microcode reads in four 64-bit words; false when it cannot.
  using ConstantAnalyzer = bool (*)(bool pixel, const uint8_t* microcode, uint32_t words,
                                    uint64_t* bits);

  explicit ShaderRegistry(ConstantAnalyzer analyzer) : analyzer_(analyzer) {}

  // Replaces whatever was known at that object address. Returns the container's hash.
  uint64_t Register(uint32_t object, ShaderStage stage, std::span<const uint8_t> container);

  // An unknown object has hashes of 0 and reads every constant.
  ShaderInfo Find(uint32_t object) const;
  // The container last registered with that microcode, or 0.
  uint64_t ContainerForUcode(uint64_t ucode_hash) const;
  // Never 0; changes with every registration.
  uint32_t generation() const { return generation_.load(std::memory_order_acquire); }

 private:
  const ConstantUse& ConstantsOf(std::span<const uint8_t> microcode, uint64_t ucode_hash,
                                 ShaderStage stage);

  const ConstantAnalyzer analyzer_;
  mutable std::mutex mutex_;
  std::unordered_map<uint32_t, ShaderInfo> objects_;
  // Packets point at these records, so they are never removed.
  std::unordered_map<uint64_t, ConstantUse> constant_uses_;
  std::unordered_map<uint64_t, uint64_t> ucode_containers_;
  std::atomic<uint32_t> generation_ = 1;
};

// One thread's lookups, which take no lock between shader creations.
class ShaderLookupCache {
 public:
  explicit ShaderLookupCache(const ShaderRegistry& registry) : registry_(registry) {}

  ShaderInfo Find(uint32_t object) {
    // Shader objects are 16-byte aligned.
    Entry& entry = entries_[object / 16 % entries_.size()];
    const uint32_t generation = registry_.generation();
    if (entry.object != object || entry.generation != generation) {
      entry = {object, generation, registry_.Find(object)};
    }
    return entry.info;
  }
  // Changes with every registration.
  uint32_t generation() const { return registry_.generation(); }

 private:
  struct Entry {
    uint32_t object = 0;
    uint32_t generation = 0;
    ShaderInfo info;
  };

  const ShaderRegistry& registry_;
  std::array<Entry, 64> entries_;
};

}  // namespace sarn::native
