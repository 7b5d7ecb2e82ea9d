#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <tuple>
#include <vector>

#include "render_interface/device.h"

namespace sarn::native {

// Keeps GPU objects that recorded commands may still use alive until the frame that replaced them
// has finished, and with it every earlier one. Render thread only.
class RetireList {
 public:
  RetireList() = default;
  ~RetireList() { Release(); }

  // Takes a framebuffer, descriptor set, pipeline, view, texture or buffer; null is ignored.
  template <typename Object>
  void Retire(std::unique_ptr<Object> object) {
    if (object) std::get<Owned<Object>>(objects_).push_back(std::move(object));
  }

  // Takes an index of the bindless texture array; those of the null textures are ignored.
  void RetireDescriptor(uint32_t index);

  // After the slot's fence: the indices that may be handed out again, until Release().
  std::span<const uint32_t> descriptors() const { return descriptors_; }
  // After the slot's fence: destroys the objects and forgets the indices.
  void Release();

 private:
  template <typename Object>
  using Owned = std::vector<std::unique_ptr<Object>>;

  // In order of destruction: an object before those it refers to.
  std::tuple<Owned<rhi::RenderFramebuffer>, Owned<rhi::RenderDescriptorSet>,
             Owned<rhi::RenderPipeline>, Owned<rhi::RenderTextureView>, Owned<rhi::RenderTexture>,
             Owned<rhi::RenderBuffer>>
      objects_;
  std::vector<uint32_t> descriptors_;
};

}  // namespace sarn::native
