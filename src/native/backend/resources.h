#pragma once

#include <cstdint>

#include "native/backend/targets/clears.h"
#include "native/backend/targets/memory_images.h"
#include "native/backend/targets/resolver.h"
#include "native/backend/textures/sampler_cache.h"
#include "native/backend/textures/texture_lookup.h"

namespace sarn::native {

// The backend's render targets and textures: the components, wired together, and their part in the
// life of a frame. Destroy it only once the GPU is idle. Render thread only.
struct Resources {
  explicit Resources(const DeviceObjects& objects);
  Resources(const Resources&) = delete;
  Resources& operator=(const Resources&) = delete;

  // False when something is missing that no frame can do without.
  bool IsUsable() const { return samplers.IsUsable() && copies.depth_pipeline() != nullptr; }

  // Before the first command: hashes ahead, harvests the write watch and evicts textures.
  void StartFrame(Frame& frame);
  // After the last command: records the deferred write-backs.
  void FinishFrame(Frame& frame);
  // After the slot's fence and before `retired` is released: takes its bindless indices back and
  // lands the slot's write-backs in guest memory.
  void FrameComplete(uint32_t slot, const RetireList& retired, PhysicalMemory memory);

  DescriptorAllocator descriptors;
  ImageFactory images;
  SamplerCache samplers;

  RenderPasses passes;
  ZeroFiller zero_filler;
  CopyPipelines copies;
  RenderTargetCache targets;
  TileAliases tile_aliases;
  MsaaAliases msaa_aliases;
  Edram edram;
  Clears clears;

  StorageImages storage_images;
  ResolvedTextures resolved;
  GuestLayoutWriter layout_writer;
  WriteBacks write_backs;
  MemoryImages memory_images;
  ResolveCopier resolve_copier;
  Resolver resolver;

  PreHasher pre_hasher;
  TextureCache texture_cache;
  UntiledViews untiled_views;
  TextureLookup textures;
};

}  // namespace sarn::native
