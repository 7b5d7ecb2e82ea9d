/*
 * Builds the components of the backend's textures and render targets from one another, then passes
 * the events of a frame on to those that take part in it. Most components keep to their own work
 * and meet only through what the constructor hands them.
 */
#include "native/backend/resources.h"

#include "native/backend/watch/write_watch.h"

namespace sarn::native {

// Members are built in the order of their declaration, so a component may use only those declared
// before it. descriptors needs the size of texture_cache, which comes much later, and so takes a
// callback that must not run before then. Without native_on the resolver gets no write-backs.
Resources::Resources(const DeviceObjects& objects)
    : descriptors([this] { return texture_cache.size(); }),
      images(objects, descriptors),
      samplers(objects),
      passes(objects),
      zero_filler(objects.device, passes),
      copies(objects),
      targets(objects.render_scale, images, passes, zero_filler),
      tile_aliases(passes),
      msaa_aliases(targets, passes, copies),
      edram(targets, tile_aliases, msaa_aliases),
      clears(edram, targets, passes),
      storage_images(objects.device),
      resolved(objects.device, images, zero_filler, storage_images),
      layout_writer(objects, passes),
      write_backs(objects.device, passes, resolved, layout_writer),
      memory_images(objects.device, passes, resolved, layout_writer),
      resolve_copier(objects, targets, passes, copies, resolved, storage_images),
      resolver(targets, passes, tile_aliases, resolved, resolve_copier,
               objects.native_on ? &write_backs : nullptr),
      texture_cache(objects.device, descriptors, images, passes, pre_hasher),
      untiled_views(objects.device, images, passes, layout_writer),
      textures(passes, resolved, untiled_views, texture_cache) {}

void Resources::StartFrame(Frame& frame) {
  pre_hasher.PreHash(frame);
  passes.MarkClosed();
  targets.StartFrame(frame);
  tile_aliases.StartFrame();
  resolve_copier.StartFrame(frame);
  write_watch::Harvest();
  texture_cache.EvictTextures(frame);
}

void Resources::FinishFrame(Frame& frame) { write_backs.FinishFrame(frame); }

void Resources::FrameComplete(uint32_t slot, const RetireList& retired, PhysicalMemory memory) {
  descriptors.Free(retired.descriptors());
  write_backs.FrameComplete(slot, memory);
}

}  // namespace sarn::native
