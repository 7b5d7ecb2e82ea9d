/*
 * Records GPU commands into one Vulkan command buffer behind the RenderCommandList interface.
 * `vk_` holds that buffer only while recording, and `buffer_` keeps the handle for the queue to
 * submit afterwards. What is bound for graphics and for compute is tracked apart, in two
 * BindPoints that each tell whether they are ready, and `passes_` follows the render pass.
 * Barriers change tracked state while they are recorded, before it is known whether the GPU will
 * run them, so the changes gather in `changes_` until the queue calls Settle() with the outcome of
 * the submission.
 */
#pragma once

#include "render_interface/vulkan/descriptors.h"
#include "render_interface/vulkan/pass_tracker.h"

namespace rhi {

class VulkanCommandList final : public RenderCommandList {
 public:
  // `queue_family` has to be the family of the queue that will run the list, because Vulkan ties a
  // command pool, and the buffers allocated from it, to one family.
  VulkanCommandList(const DeviceContext& context, uint32_t queue_family);

  // Gives `buffer_` and not `vk_`, which is null again by the time the queue submits. The queue
  // asks for it only when executable() is true.
  VkCommandBuffer vk() const { return buffer_; }
  // Whether the last recording began and ended well.
  bool executable() const { return executable_; }
  // Once the recording has been submitted: what its barriers did stands when it ran, and is given
  // back when it did not.
  void Settle(bool ran) const;

  void begin() override;
  void end() override;
  void barriers(uint32_t stages, const RenderBufferBarrier* bufferBarriers,
                uint32_t bufferBarrierCount, const RenderTextureBarrier* textureBarriers,
                uint32_t textureBarrierCount) override;
  void dispatch(uint32_t x, uint32_t y, uint32_t z) override;
  void traceRays(uint32_t width, uint32_t height, uint32_t depth,
                 RenderBufferReference shaderBindingTable,
                 const RenderShaderBindingGroupsInfo& groupsInfo) override;
  void drawInstanced(uint32_t vertexCountPerInstance, uint32_t instanceCount, uint32_t startVertex,
                     uint32_t startInstance) override;
  void drawIndexedInstanced(uint32_t indexCountPerInstance, uint32_t instanceCount,
                            uint32_t startIndex, int32_t baseVertex,
                            uint32_t startInstance) override;
  void setPipeline(const RenderPipeline* pipeline) override;
  void setComputePipelineLayout(const RenderPipelineLayout* layout) override;
  // Vulkan wants both the offset and the size of a push constant update to be multiples of 4.
  void setComputePushConstants(uint32_t rangeIndex, const void* data, uint32_t offset,
                               uint32_t size) override;
  void setComputeDescriptorSet(RenderDescriptorSet* set, uint32_t setIndex) override;
  void setGraphicsPipelineLayout(const RenderPipelineLayout* layout) override;
  void setGraphicsPushConstants(uint32_t rangeIndex, const void* data, uint32_t offset,
                                uint32_t size) override;
  void setGraphicsDescriptorSet(RenderDescriptorSet* set, uint32_t setIndex) override;
  // Vulkan takes one offset for each dynamic descriptor in the set, so the count has to match the
  // set's layout.
  void setGraphicsDescriptorSetDynamic(RenderDescriptorSet* set, uint32_t setIndex,
                                       const uint32_t* dynamicOffsets,
                                       uint32_t dynamicOffsetCount) override;
  void setGraphicsRootDescriptor(RenderBufferReference buffer,
                                 uint32_t rootDescriptorIndex) override;
  void setRaytracingPipelineLayout(const RenderPipelineLayout* layout) override;
  void setRaytracingPushConstants(uint32_t rangeIndex, const void* data, uint32_t offset,
                                  uint32_t size) override;
  void setRaytracingDescriptorSet(RenderDescriptorSet* set, uint32_t setIndex) override;
  void setIndexBuffer(const RenderIndexBufferView* view) override;
  void setVertexBuffers(uint32_t startSlot, const RenderVertexBufferView* views, uint32_t viewCount,
                        const RenderInputSlot* inputSlots) override;
  void setViewports(const RenderViewport* viewports, uint32_t count) override;
  void setScissors(const RenderRect* rects, uint32_t count) override;
  void setFramebuffer(const RenderFramebuffer* framebuffer) override;
  void setDepthBias(float depthBias, float depthBiasClamp, float slopeScaledDepthBias) override;
  void clearColor(uint32_t attachmentIndex, RenderColor color, const RenderRect* clearRects,
                  uint32_t clearRectCount) override;
  void clearDepthStencil(bool clearDepth, bool clearStencil, float depthValue,
                         uint32_t stencilValue, const RenderRect* clearRects,
                         uint32_t clearRectCount) override;
  // Vulkan accepts copies, resolves, dispatches and acceleration structure builds only outside a
  // render pass. LeavePass() is what closes one, and its result also tells whether anything is
  // being recorded.
  void copyBufferRegion(RenderBufferReference destination, RenderBufferReference source,
                        uint64_t size) override;
  // RecordRegionCopy() reads a null box as the whole of the source level.
  void copyTextureRegion(const RenderTextureCopyLocation& destination,
                         const RenderTextureCopyLocation& source, uint32_t destinationX,
                         uint32_t destinationY, uint32_t destinationZ,
                         const RenderBox* sourceBox) override;
  void copyBuffer(const RenderBuffer* destination, const RenderBuffer* source) override;
  void copyTexture(const RenderTexture* destination, const RenderTexture* source) override;
  void resolveTexture(const RenderTexture* destination, const RenderTexture* source) override;
  void resolveTextureRegion(const RenderTexture* destination, uint32_t destinationX,
                            uint32_t destinationY, const RenderTexture* source,
                            const RenderRect* sourceRect, RenderResolveMode resolveMode) override;
  void buildBottomLevelAS(const RenderAccelerationStructure* structure,
                          RenderBufferReference scratch,
                          const RenderBottomLevelASBuildInfo& buildInfo) override;
  void buildTopLevelAS(const RenderAccelerationStructure* structure, RenderBufferReference scratch,
                       RenderBufferReference instances,
                       const RenderTopLevelASBuildInfo& buildInfo) override;
  void discardTexture(const RenderTexture* texture) override;
  // Vulkan needs a query to be reset before it is used again, and takes this reset only outside a
  // render pass.
  void resetQueryPool(const RenderQueryPool* pool, uint32_t firstQuery,
                      uint32_t queryCount) override;
  void writeTimestamp(const RenderQueryPool* pool, uint32_t queryIndex) override;
  // A query begun inside a render pass must end in the same subpass, so a pass must not be closed
  // between this call and endOcclusionQuery().
  void beginOcclusionQuery(const RenderQueryPool* pool, uint32_t queryIndex) override;
  void endOcclusionQuery(const RenderQueryPool* pool, uint32_t queryIndex) override;
  void setFragmentShadingRate(uint32_t width, uint32_t height) override;

 private:
  // What is bound for drawing, or for dispatching.
  struct BindPoint {
    // These two say which bind point this is. They have no default, are given once when the list
    // is made, and outlast Unbind().
    VkPipelineBindPoint vk;
    VkShaderStageFlags stages;
    const VulkanPipelineLayout* layout = nullptr;
    bool has_pipeline = false;
    bool reads_inputs = false;
    // With sets 0 and 2 invalid the value is 0b101, or 5, and ready() stays false until both bits
    // are cleared. Set numbers must stay below 32 to have a bit.
    uint32_t invalid_sets = 0;  // A bit for each set number.

    bool ready() const { return has_pipeline && invalid_sets == 0; }
    void SetLayout(const RenderPipelineLayout* given);
    // Builds a fresh BindPoint from the two identifying fields, so the others fall back to their
    // default initialisers: no layout, no pipeline, no invalid sets. A field added to the struct
    // is reset here too, provided that it has a default. `vk` and `stages` are passed by position
    // and must stay the first two members.
    void Unbind() { *this = {vk, stages}; }
  };

  void Unbind();
  // Notes what a barrier changed, and returns what was there before.
  BarrierState::Value Note(const BarrierState::Change& change);
  // Closes the pass. False when nothing is being recorded.
  bool LeavePass();
  uint32_t ViewportCount(uint32_t wanted) const;
  // Takes the bind point as const, whereas BindSet() takes it as mutable: pushing constants cannot
  // alter what counts as bound, and binding a set can.
  void PushConstants(const BindPoint& point, uint32_t range_index, const void* data,
                     uint32_t offset, uint32_t size);
  // The defaults serve sets without dynamic offsets, so the plain and the dynamic setters can
  // share one path.
  void BindSet(BindPoint& point, RenderDescriptorSet* set, uint32_t index,
               const uint32_t* dynamic_offsets = nullptr, uint32_t dynamic_offset_count = 0);

  VkCommandBuffer vk_ = VK_NULL_HANDLE;  // `buffer_` while recording, else null.
  BindPoint graphics_ = {VK_PIPELINE_BIND_POINT_GRAPHICS, VK_SHADER_STAGE_ALL_GRAPHICS};
  BindPoint compute_ = {VK_PIPELINE_BIND_POINT_COMPUTE, VK_SHADER_STAGE_COMPUTE_BIT};
  bool has_indices_ = false;
  // False from the start, so a list that was never recorded is left out of a submission. The queue
  // still settles such a list, as one that did not run.
  bool executable_ = false;
  // Since begin(), until the submission settles them; the queue settles a list that it holds.
  mutable std::vector<BarrierState::Change> changes_;
  PassTracker passes_;
  VkExtent2D shading_rate_ = {};
  // Held by reference, so the context must outlive the list. The device must too, because `pool_`
  // is destroyed through it.
  const DeviceContext& context_;
  Owned<VkCommandPool, vkDestroyCommandPool> pool_;
  // A plain handle with no owner of its own: destroying a command pool frees the buffers allocated
  // from it.
  VkCommandBuffer buffer_ = VK_NULL_HANDLE;
};

}  // namespace rhi
