#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "native/backend/targets/resolve_plan.h"
#include "native/backend/targets/storage_images.h"
#include "native/backend/targets/zero_filler.h"

namespace sarn::native {

// The host texture that stands for what resolves wrote to a guest address.
struct ResolvedTexture : Image {
  struct Attachment {
    std::unique_ptr<rhi::RenderTextureView> view;
    std::unique_ptr<rhi::RenderFramebuffer> framebuffer;
  };

  uint32_t address = 0;  // Physical.
  ResolvedShape shape;
  BindlessView cube;
  std::optional<uint32_t> storage_index;
  // In layout GENERAL, with nothing done to it since the barrier that took it there.
  bool storage_ready = false;
  // By the arguments of ResolveFramebuffer().
  std::map<std::tuple<uint32_t, uint32_t, bool>, Attachment> attachments;

  // Of the last resolve into it.
  uint64_t serial = 0;
  TextureFetch fetch = {};
  bool from_depth = false;
};

// Every resolved texture, by guest address. They live, at stable addresses, as long as the backend.
// Addresses are physical. Render thread only.
class ResolvedTextures {
 public:
  ResolvedTextures(rhi::RenderDevice& device, ImageFactory& images, ZeroFiller& zero_filler,
                   StorageImages& storage)
      : device_(device), images_(images), zero_filler_(zero_filler), storage_(storage) {}

  // The texture that a resolve is about to write, from now on the newest of its address. Null when
  // it cannot be made. `want_storage` counts only for a new one.
  ResolvedTexture* BeginResolve(Frame& frame, const TextureFetch& fetch, const ResolvedShape& shape,
                                bool from_depth, bool want_storage);
  // The packed companion of a depth resolve; only a lookup by size finds it.
  ResolvedTexture* BeginDepthPack(Frame& frame, const ResolvedTexture& depth);

  // On one level of one slice; with `discard` its passes start with undefined contents. Null when
  // it cannot be made.
  const rhi::RenderFramebuffer* ResolveFramebuffer(ResolvedTexture& texture, uint32_t slice,
                                                   uint32_t level, bool discard);

  // The newest resolve to the address; null when there is none.
  ResolvedTexture* Latest(uint32_t address) const;
  // With `depth`, the newest depth resolve. Failing that, the newest colour texture of that size;
  // failing that, Latest().
  ResolvedTexture* LatestResolved(uint32_t address, bool depth, uint32_t width,
                                  uint32_t height) const;

  // False when the game has overwritten the memory since the last resolve to it: the address then
  // has no resolved texture until the next one. Looks at guest memory once per frame.
  bool ResolveCurrent(const Frame& frame, uint32_t address);
  // The host itself will change that memory, which is no reason to distrust the resolve.
  void MarkWrittenBack(uint32_t address);
  // The host has changed it: from now on a change is the game's again.
  void WriteBackLanded(PhysicalMemory memory, uint32_t address);

  size_t size() const { return count_; }

 private:
  struct ResolveStamp {
    uint64_t sample = 0;
    uint32_t bytes = 0;
    uint64_t checked_frame = 0;
    bool written_back = false;
  };
  // What is forgotten when the game overwrites the memory.
  struct History {
    std::vector<ResolvedTexture*> textures;
    ResolvedTexture* latest = nullptr;
    ResolvedTexture* latest_depth = nullptr;
    ResolveStamp stamp;
  };

  ResolvedTexture* Reuse(Frame& frame, uint32_t address, const ResolvedShape& shape,
                         bool want_storage);
  std::unique_ptr<ResolvedTexture> Create(Frame& frame, uint32_t address,
                                          const ResolvedShape& shape, bool want_storage);

  rhi::RenderDevice& device_;
  ImageFactory& images_;
  ZeroFiller& zero_filler_;
  StorageImages& storage_;

  std::unordered_map<uint32_t, std::vector<std::unique_ptr<ResolvedTexture>>> textures_;
  std::unordered_map<uint32_t, History> histories_;
  size_t count_ = 0;
  uint64_t serial_ = 0;
  uint32_t overwrite_reports_ = 0;
};

}  // namespace sarn::native
