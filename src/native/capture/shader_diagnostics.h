#pragma once

#include <atomic>
#include <cstdint>
#include <span>

#include "native/capture/guest_space.h"
#include "native/packet/guest_shader.h"

namespace sarn::native {

struct CreatedShader {
  uint32_t object;
  ShaderStage stage;
  uint64_t hash;
  std::span<const uint8_t> container;
};

// Logs where the first few shader objects keep their microcode pointer, and writes containers to
// the folder in sarn_native_shader_dump. Any thread.
class ShaderDiagnostics {
 public:
  void OnCreated(const GuestSpace& memory, const CreatedShader& shader);

 private:
  void Dump(const CreatedShader& shader);

  std::atomic<uint32_t> created_ = 0;
  std::atomic<uint32_t> dumped_ = 0;
};

}  // namespace sarn::native
