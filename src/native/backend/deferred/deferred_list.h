/*
 * Separates the thread that issues GPU commands from the one that spends time in the real command
 * list. Code written against the interface can use this class unchanged: each recording override
 * stores its call in stream_, and the same calls reach the target given to Begin(). Since that
 * happens later, callers must not expect a command to have reached the target when the call
 * returns. Finish() is the point after which the target and the named objects are the caller's
 * again.
 */
#pragma once

#include <cstdint>
#include <functional>

#include "native/backend/deferred/record_stream.h"
#include "render_interface/command_list.h"

namespace sarn::native {

// A command list that only copies its arguments, while a worker thread replays them onto the real
// list. Per frame, on one thread: Begin(), record, Finish(). In between the real list belongs to
// the worker, and the objects that commands name must stay alive.
//
// The caller begins and ends the real list itself. A push of size 0 is dropped, since the length of
// its range is not known here. The ray-tracing commands stop the process.
class DeferredCommandList final : public rhi::RenderCommandList {
 public:
  // `thread_init`, which may be empty, runs first on the worker. The first Begin() starts it.
  explicit DeferredCommandList(std::function<void()> thread_init)
      : stream_(std::move(thread_init)) {}

  // `target` is borrowed and has to stay valid, and begun, until Finish() returns.
  void Begin(rhi::RenderCommandList* target) { stream_.Begin(target); }
  // Waits until everything is replayed, and returns the milliseconds that took.
  double Finish() { return stream_.Finish(); }
  void Wake() { stream_.Wake(); }
  // The milliseconds that the worker spent replaying since the last call.
  double TakeBusyMs() { return stream_.TakeBusyMs(); }

  // Differs from Begin() only in case, and does nothing: a caller that treats this as an ordinary
  // list neither starts a frame nor disturbs the real list.
  void begin() override {}
  void end() override {}
  // Both arrays may be temporaries, since their elements are copied before the call returns. The
  // resources named in them are not copied.
  void barriers(uint32_t stages, const rhi::RenderBufferBarrier* buffer_barriers,
                uint32_t buffer_barrier_count, const rhi::RenderTextureBarrier* texture_barriers,
                uint32_t texture_barrier_count) override;
  void dispatch(uint32_t x, uint32_t y, uint32_t z) override;
  void traceRays(uint32_t width, uint32_t height, uint32_t depth,
                 rhi::RenderBufferReference shader_binding_table,
                 const rhi::RenderShaderBindingGroupsInfo& groups_info) override;
  void drawInstanced(uint32_t vertex_count, uint32_t instance_count, uint32_t start_vertex,
                     uint32_t start_instance) override;
  void drawIndexedInstanced(uint32_t index_count, uint32_t instance_count, uint32_t start_index,
                            int32_t base_vertex, uint32_t start_instance) override;
  void setPipeline(const rhi::RenderPipeline* pipeline) override;
  void setComputePipelineLayout(const rhi::RenderPipelineLayout* layout) override;
  // `size` is in bytes, and that many are read from `data` during the call. `offset` applies to
  // the range and not to `data`.
  void setComputePushConstants(uint32_t range_index, const void* data, uint32_t offset,
                               uint32_t size) override;
  void setComputeDescriptorSet(rhi::RenderDescriptorSet* set, uint32_t set_index) override;
  void setGraphicsPipelineLayout(const rhi::RenderPipelineLayout* layout) override;
  void setGraphicsPushConstants(uint32_t range_index, const void* data, uint32_t offset,
                                uint32_t size) override;
  // The set is kept by address, so destroying it before Finish() leaves the worker with a dangling
  // pointer.
  void setGraphicsDescriptorSet(rhi::RenderDescriptorSet* set, uint32_t set_index) override;
  // `dynamic_offsets` must hold `dynamic_offset_count` values, and is free for reuse after the
  // call.
  void setGraphicsDescriptorSetDynamic(rhi::RenderDescriptorSet* set, uint32_t set_index,
                                       const uint32_t* dynamic_offsets,
                                       uint32_t dynamic_offset_count) override;
  // The reference is stored by value, but the buffer behind it has to live on.
  void setGraphicsRootDescriptor(rhi::RenderBufferReference buffer,
                                 uint32_t root_descriptor_index) override;
  void setRaytracingPipelineLayout(const rhi::RenderPipelineLayout* layout) override;
  void setRaytracingPushConstants(uint32_t range_index, const void* data, uint32_t offset,
                                  uint32_t size) override;
  void setRaytracingDescriptorSet(rhi::RenderDescriptorSet* set, uint32_t set_index) override;
  // The view may be a local variable. A null view is passed on as null.
  void setIndexBuffer(const rhi::RenderIndexBufferView* view) override;
  // Both arrays must hold `view_count` elements, unless null.
  void setVertexBuffers(uint32_t start_slot, const rhi::RenderVertexBufferView* views,
                        uint32_t view_count, const rhi::RenderInputSlot* input_slots) override;
  void setViewports(const rhi::RenderViewport* viewports, uint32_t count) override;
  void setScissors(const rhi::RenderRect* rects, uint32_t count) override;
  // The framebuffer has to outlive the replay, even if the recording thread has already moved on
  // to another one.
  void setFramebuffer(const rhi::RenderFramebuffer* framebuffer) override;
  void setDepthBias(float depth_bias, float depth_bias_clamp,
                    float slope_scaled_depth_bias) override;
  // `clear_rects` is read during the call, and may be null. The count reaches the real list as
  // given, even then.
  void clearColor(uint32_t attachment_index, rhi::RenderColor color,
                  const rhi::RenderRect* clear_rects, uint32_t clear_rect_count) override;
  void clearDepthStencil(bool clear_depth, bool clear_stencil, float depth_value,
                         uint32_t stencil_value, const rhi::RenderRect* clear_rects,
                         uint32_t clear_rect_count) override;
  void copyBufferRegion(rhi::RenderBufferReference to, rhi::RenderBufferReference from,
                        uint64_t size) override;
  // Both locations are stored whole, so temporaries will do; the textures and buffers that they
  // name have to live on. `from_box` may be null.
  void copyTextureRegion(const rhi::RenderTextureCopyLocation& to,
                         const rhi::RenderTextureCopyLocation& from, uint32_t to_x, uint32_t to_y,
                         uint32_t to_z, const rhi::RenderBox* from_box) override;
  void copyBuffer(const rhi::RenderBuffer* to, const rhi::RenderBuffer* from) override;
  void copyTexture(const rhi::RenderTexture* to, const rhi::RenderTexture* from) override;
  void resolveTexture(const rhi::RenderTexture* to, const rhi::RenderTexture* from) override;
  // `from_rect` is copied and may be null, which the real list then receives.
  void resolveTextureRegion(const rhi::RenderTexture* to, uint32_t to_x, uint32_t to_y,
                            const rhi::RenderTexture* from, const rhi::RenderRect* from_rect,
                            rhi::RenderResolveMode resolve_mode) override;
  void buildBottomLevelAS(const rhi::RenderAccelerationStructure* structure,
                          rhi::RenderBufferReference scratch,
                          const rhi::RenderBottomLevelASBuildInfo& build_info) override;
  void buildTopLevelAS(const rhi::RenderAccelerationStructure* structure,
                       rhi::RenderBufferReference scratch, rhi::RenderBufferReference instances,
                       const rhi::RenderTopLevelASBuildInfo& build_info) override;
  void discardTexture(const rhi::RenderTexture* texture) override;
  void resetQueryPool(const rhi::RenderQueryPool* pool, uint32_t first_query,
                      uint32_t query_count) override;
  void writeTimestamp(const rhi::RenderQueryPool* pool, uint32_t query_index) override;
  // A query counts what is drawn between its begin and its end, so both calls must go through the
  // same list as the draws they enclose.
  void beginOcclusionQuery(const rhi::RenderQueryPool* pool, uint32_t query_index) override;
  void endOcclusionQuery(const rhi::RenderQueryPool* pool, uint32_t query_index) override;
  void setFragmentShadingRate(uint32_t width, uint32_t height) override;

 private:
  // The only state of this class. The overrides hold no bound state and filter no repeated calls:
  // setting the same pipeline twice makes two records.
  RecordStream stream_;
};

}  // namespace sarn::native
