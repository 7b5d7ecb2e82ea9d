#pragma once

#include <cstdint>
#include <optional>
#include <unordered_map>

#include "native/backend/targets/guest_layout.h"

namespace sarn::native {

// The game sometimes fetches as linear what it resolved as tiled, and relies on the shuffled
// picture that it gets. These textures reproduce it. Render thread only.
class UntiledViews {
 public:
  UntiledViews(rhi::RenderDevice& device, ImageFactory& images, RenderPasses& passes,
               GuestLayoutWriter& writer)
      : device_(device), images_(images), passes_(passes), writer_(writer) {}

  // The bindless index of `resolved` as `fetch` sees it. Empty when that is no such fetch, or the
  // view cannot be made.
  std::optional<uint32_t> LinearViewOfTiled(Frame& frame, ResolvedTexture& resolved,
                                            const TextureFetch& fetch);

 private:
  struct UntiledView {
    AddressedBuffer tiled;
    Image image;
    uint32_t pitch = 0;
    uint64_t serial = 0;
  };

  void Fill(Frame& frame, UntiledView& view, ResolvedTexture& resolved, const GuestLayout& layout);

  rhi::RenderDevice& device_;
  ImageFactory& images_;
  RenderPasses& passes_;
  GuestLayoutWriter& writer_;
  std::unordered_map<uint32_t, UntiledView> views_;
  uint32_t reports_ = 0;
};

}  // namespace sarn::native
