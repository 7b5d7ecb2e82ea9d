#pragma once

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

#include "native/backend/frame/image.h"
#include "native/backend/targets/render_passes.h"
#include "native/backend/textures/texture_proof.h"
#include "native/xenos/texture_decode.h"

namespace sarn::native {

// Host copies of the textures in guest memory, one per fetch constant. Render thread only.
class TextureCache {
 public:
  TextureCache(rhi::RenderDevice& device, DescriptorAllocator& descriptors, ImageFactory& images,
               RenderPasses& passes, PreHasher& pre_hasher)
      : device_(device),
        descriptors_(descriptors),
        images_(images),
        passes_(passes),
        pre_hasher_(pre_hasher) {}

  // The bindless index of an up-to-date copy, ready to be sampled; uploading one ends the open
  // pass. That of a null texture when the texture cannot be decoded or made.
  uint32_t Descriptor(Frame& frame, const TextureFetch& fetch);

  // Whether its copy, if there is one, holds nothing but zeros.
  bool IsAllZero(const TextureFetch& fetch) const;

  // Once per frame, before its commands: releases idle textures while the cache is over its budget
  // or bindless indices are scarce.
  void EvictTextures(Frame& frame);

  size_t size() const { return entries_.size(); }
  // Decoded bytes of all textures, and what they may add up to.
  uint64_t bytes() const { return bytes_; }
  static uint64_t BudgetBytes();

 private:
  struct CachedTexture {
    TextureProof proof;
    Image image = {};
    uint64_t bytes = 0;
    uint64_t content_hash = 0;  // Of the decoded data.
    uint64_t last_use = 0;
    uint64_t next_attempt = 0;  // After a failure, the frame before which it is not tried again.
    bool all_zero = false;
  };
  struct FetchHash {
    size_t operator()(const TextureFetch& fetch) const;
  };
  using Entries = std::unordered_map<TextureFetch, CachedTexture, FetchHash>;

  CachedTexture& Entry(const TextureFetch& fetch);
  void Revalidate(Frame& frame, const TextureFetch& fetch, CachedTexture& entry);
  bool Refresh(Frame& frame, const TextureFetch& fetch, CachedTexture& entry);
  // Room for a decoded texture where the GPU copies it from: the frame's upload ring, or, for data
  // that no chunk of the ring can hold, a buffer that lives as long as the frame.
  struct Staging {
    rhi::RenderBufferReference reference;
    uint8_t* data = nullptr;
    bool in_ring = false;
  };
  std::optional<Staging> Stage(Frame& frame, uint64_t bytes);
  bool Upload(Frame& frame, const Staging& staged, CachedTexture& entry);
  void ReportAllZero(const Frame& frame, const TextureFetch& fetch);

  void EvictTexturesOverBudget(Frame& frame);
  void EvictForDescriptors(Frame& frame);
  std::vector<Entries::iterator> OldestFirst(uint64_t frame_number, uint64_t idle_frames);
  void Evict(Frame& frame, Entries::iterator entry);

  rhi::RenderDevice& device_;
  DescriptorAllocator& descriptors_;
  ImageFactory& images_;
  RenderPasses& passes_;
  PreHasher& pre_hasher_;

  Entries entries_;
  uint64_t bytes_ = 0;
  TextureDecoder decoder_;
  DecodedTexture decoded_;  // Without its data, which goes straight to the upload.
  // What is decoded when there is no room to upload. Kept for its storage: fresh pages cost more
  // than decoding into them.
  std::vector<uint8_t> kept_;
  uint64_t evicted_ = 0;
  uint64_t budget_reports_ = 0;
  uint32_t zero_reports_ = 0;
};

}  // namespace sarn::native
