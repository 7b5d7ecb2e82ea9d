#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "native/backend/draw/shared_constants.h"
#include "native/backend/frame/frame.h"
#include "native/backend/textures/sampler_cache.h"
#include "native/backend/textures/texture_lookup.h"

namespace sarn::native {

inline constexpr uint32_t kFetchConstantBytes = kFetchBlockBytes / kFetchSlots;

// Turns a draw's fetch constants into the texture and sampler indices that its shaders read.
// Render thread only.
class TextureSlots {
 public:
  TextureSlots(TextureLookup& textures, SamplerCache& samplers)
      : textures_(textures), samplers_(samplers) {}

  // At the start of a frame and after every resolve: a fetch constant may now mean another texture.
  void Forget() {
    ++generation_;
    last_block_ = nullptr;
  }

  // `block` is kFetchBlockBytes of the packet. `shared` is the same object at every call, so that
  // nothing need be written for a draw that shares the block of the one before it.
  // May end the open pass.
  void Fill(Frame& frame, const uint8_t* block, XenosSharedConstants& shared);

 private:
  struct Binding {
    TextureFetch fetch = {};
    BoundTexture texture;
    uint32_t sampler = 0;
    uint64_t generation = 0;
  };
  static constexpr uint32_t kMemoBits = 12;

  const Binding& Find(Frame& frame, const TextureFetch& fetch);

  TextureLookup& textures_;
  SamplerCache& samplers_;
  const uint8_t* last_block_ = nullptr;
  // The slots of `shared` that hold a texture; all of them before the first Fill().
  uint32_t textured_ = ~0u;
  uint64_t generation_ = 1;  // Bindings of another generation are stale.
  std::array<Binding, 1 << kMemoBits> memo_;
};

}  // namespace sarn::native
