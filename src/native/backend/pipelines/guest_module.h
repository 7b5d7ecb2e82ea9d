#pragma once

#include <cstdint>

namespace rhi {
class RenderShader;
}

namespace sarn::native {

// What the shader library knows of one guest shader.
struct GuestModule {
  uint64_t hash = 0;  // 0: the draw has no such shader.
  // Null while there is no SPIR-V. A module that the device rejected is not null; its pipelines
  // fail.
  const rhi::RenderShader* shader = nullptr;
  // A vertex shader that reads its vertices through the vertex fetch table.
  bool indirect_fetch = false;
  // The "_tiles2" variant stands in for the penumbra shader.
  bool tiles_variant = false;

  bool Missing() const { return hash != 0 && shader == nullptr; }
};

}  // namespace sarn::native
