#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>

#include "native/packet/guest_shader.h"

namespace sarn::native {

// Remembers which guest shaders have SPIR-V. A "no" is asked again after the background compiler
// has delivered something; a "yes" holds for good. One thread.
class ShaderPresence {
 public:
  struct Sources {
    std::function<bool(const std::string& shader_name)> has_spirv;
    std::function<uint64_t()> compile_generation;
  };

  explicit ShaderPresence(Sources sources) : sources_(std::move(sources)) {}

  bool HaveShader(ShaderStage stage, uint64_t hash);

 private:
  Sources sources_;
  uint64_t generation_ = 0;
  // By stage: one table keyed by hash alone, with a bit marking the stage, could give two shaders
  // one entry.
  std::array<std::unordered_map<uint64_t, bool>, 2> answers_;
};

}  // namespace sarn::native
