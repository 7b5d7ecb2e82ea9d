/*
 * Turns a fetch constant into a descriptor and the kind that the shader must declare.
 * TextureDescriptor() calls ResolveCurrent() before any lookup by address, then goes by kind:
 * cubes come from resolves alone, 3D textures from the cache alone, and flat ones from an untiled
 * view, the resolve itself or the cache, in that order.
 */
#include "native/backend/textures/texture_lookup.h"

namespace sarn::native {

// A null base address is 2D whatever dimension the fetch states, which agrees with the default
// BoundTexture that TextureDescriptor() returns for it.
TextureKind KindOf(const TextureFetch& fetch) {
  if (FetchBaseAddress(fetch) == 0) return TextureKind::k2D;
  if (fetch.Dimension() == GuestDimension::kCube) return TextureKind::kCube;
  return fetch.Dimension() == GuestDimension::k3D ? TextureKind::k3D : TextureKind::k2D;
}

BoundTexture TextureLookup::TextureDescriptor(Frame& frame, const TextureFetch& fetch) {
  if (FetchBaseAddress(fetch) == 0) return {};
  const uint32_t address = fetch.BaseAddress() & PhysicalMemory::kAddressMask;
  resolved_.ResolveCurrent(frame, address);
  switch (KindOf(fetch)) {
    case TextureKind::kCube:
      return {Cube(frame, address), TextureKind::kCube};
    case TextureKind::k3D:
      return {cache_.Descriptor(frame, fetch), TextureKind::k3D};
    default:
      return {Flat(frame, address, fetch), TextureKind::k2D};
  }
}

// The game renders its cube maps; none is ever decoded from guest memory.
uint32_t TextureLookup::Cube(Frame& frame, uint32_t address) {
  ResolvedTexture* resolved = resolved_.Latest(address);
  if (!resolved || !resolved->cube.IsBound()) return kNullCubeDescriptor;
  passes_.Transition(frame, *resolved, rhi::RenderTextureLayout::SHADER_READ);
  return resolved->cube.descriptor;
}

uint32_t TextureLookup::Flat(Frame& frame, uint32_t address, const TextureFetch& fetch) {
  ResolvedTexture* resolved =
      resolved_.LatestResolved(address, fetch.IsDepthFormat(), fetch.Width(), fetch.Height());
  if (!resolved) return cache_.Descriptor(frame, fetch);
  // Tried before the resolve itself, whose picture would not be shuffled. Needs no transition
  // here, since Fill() leaves the view in SHADER_READ.
  if (const std::optional<uint32_t> view = untiled_.LinearViewOfTiled(frame, *resolved, fetch)) {
    return *view;
  }
  passes_.Transition(frame, *resolved, rhi::RenderTextureLayout::SHADER_READ);
  return resolved->sampled.descriptor;
}

}  // namespace sarn::native
