/*
 * Copies a region of a colour target into a resolved texture with a compute shader. The
 * constructor creates the pipeline only if the setting, the device and the storage images allow
 * it. ComputeResolve() refuses before it records anything, so the caller can still resolve in
 * another way.
 */
#include "native/backend/targets/compute_resolves.h"

#include <array>

#include "base/log.h"
#include "native/backend/frame/cvars.h"
#include "native/backend/targets/target_shaders.h"

namespace sarn::native {
namespace {

// See shaders/resolve.comp.
struct Push {
  // Index of the source in the texture set; the destination's index below refers to the storage
  // set instead. The order and sizes of all fields, 40 bytes in total, must match the shader.
  uint32_t source;
  uint32_t dest;
  int32_t source_origin[2];
  int32_t dest_origin[2];
  int32_t size[2];
  float scale;
  uint32_t mode;
};

}  // namespace

ComputeResolves::ComputeResolves(const DeviceObjects& objects, RenderPasses& passes,
                                 StorageImages& storage)
    : objects_(objects), passes_(passes), storage_(storage) {
  // Leaves the pipeline null, which is what makes available() false.
  if (objects.use_rect_gs || !SARN_GET(sarn_native_compute_resolves)) return;
  if (storage.Prepare()) {
    layout_ = CreateLayout(objects.device, std::array{TextureSetDesc(), StorageImages::SetDesc()},
                           sizeof(Push), rhi::RenderShaderStageFlags::COMPUTE);
    pipeline_ = CreateComputePipeline(objects, layout_.get(), TargetShader::kResolveCompute);
  }
  SARN_LOG_INFO("[native] compute colour resolves: {}", available() ? "on" : "unavailable");
}

bool ComputeResolves::ComputeResolve(Frame& frame, const ResolvePlan& plan, Image& source) {
  ResolvedTexture& destination = plan.destination;
  // The storage index is tested here because it is dereferenced below.
  if (!available() || frame.dumping || !destination.storage_index) return false;

  // Both images must be in the layouts that the shader uses before the dispatch is recorded.
  passes_.TransitionForStorage(frame, source, rhi::RenderTextureLayout::SHADER_READ);
  passes_.TransitionForStorage(frame, destination, rhi::RenderTextureLayout::GENERAL);
  passes_.BeginCompute(frame, "compute resolve");

  const ResolveRegion& region = plan.region;
  const Push push = {.source = source.sampled.descriptor,
                     .dest = *destination.storage_index,
                     .source_origin = {region.source.left, region.source.top},
                     .dest_origin = {region.dest_x, region.dest_y},
                     .size = {region.Width(), region.Height()},
                     .scale = plan.range_scale,
                     .mode = plan.mode};
  rhi::RenderCommandList& list = frame.list;
  list.setComputePipelineLayout(layout_.get());
  list.setPipeline(pipeline_.get());
  // Set 0 holds the textures and set 1 the storage images, in the order given to CreateLayout().
  list.setComputeDescriptorSet(objects_.texture_set.get(), 0);
  list.setComputeDescriptorSet(storage_.set(), 1);
  list.setComputePushConstants(0, &push, 0, sizeof push);
  DispatchOver(list, region.Width(), region.Height());
  ++frame.period.resolves.compute;
  return true;
}

}  // namespace sarn::native
