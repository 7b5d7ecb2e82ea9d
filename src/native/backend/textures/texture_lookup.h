#pragma once

#include <cstdint>

#include "native/backend/targets/resolved_textures.h"
#include "native/backend/textures/texture_cache.h"
#include "native/backend/textures/untiled_views.h"

namespace sarn::native {

// How a shader must declare the texture. Each value is also the index of its null texture.
enum class TextureKind : uint32_t { k2D, k3D, kCube };

TextureKind KindOf(const TextureFetch& fetch);

struct BoundTexture {
  uint32_t descriptor = kNull2dDescriptor;
  TextureKind kind = TextureKind::k2D;
};

// Finds the host texture that stands for a guest texture: what the game last resolved to its
// address, else a decoded copy of guest memory, else a null texture. Render thread only.
class TextureLookup {
 public:
  TextureLookup(RenderPasses& passes, ResolvedTextures& resolved, UntiledViews& untiled,
                TextureCache& cache)
      : passes_(passes), resolved_(resolved), untiled_(untiled), cache_(cache) {}

  // The texture is ready to be sampled, which may have ended the open pass. The answer is good
  // until the next resolve or the end of the frame.
  BoundTexture TextureDescriptor(Frame& frame, const TextureFetch& fetch);

 private:
  uint32_t Cube(Frame& frame, uint32_t address);
  uint32_t Flat(Frame& frame, uint32_t address, const TextureFetch& fetch);

  RenderPasses& passes_;
  ResolvedTextures& resolved_;
  UntiledViews& untiled_;
  TextureCache& cache_;
};

}  // namespace sarn::native
