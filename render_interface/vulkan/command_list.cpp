/*
 * Records commands into one Vulkan command buffer. begin opens it and sets vk_, end closes it and
 * clears vk_, and in between that handle tells whether anything may be recorded. Draws ask passes_
 * for an open render pass, while copies, dispatches and barriers first close it. Pipeline, layout
 * and set state is kept per bind point, and a draw or dispatch whose bind point is not ready is
 * dropped. Barriers move the shared state of buffers and textures forward while recording;
 * changes_ remembers these moves so that Settle can return them if the list does not run.
 */
#include "render_interface/vulkan/command_list.h"

#include <algorithm>

#include "render_interface/switches.h"
#include "render_interface/vulkan/buffer.h"
#include "render_interface/vulkan/copies.h"
#include "render_interface/vulkan/pipeline.h"
#include "render_interface/vulkan/query_pool.h"
#include "render_interface/vulkan/translate.h"

namespace rhi {
namespace {

// No device has more viewports, vertex bindings or sets than this.
constexpr uint32_t kMaxBindings = 32;

VkOffset3D Offset(uint32_t x, uint32_t y, uint32_t z) {
  return {static_cast<int32_t>(x), static_cast<int32_t>(y), static_cast<int32_t>(z)};
}

// A format that cannot hold indices gives nothing, which setIndexBuffer turns into having no index
// buffer.
std::optional<VkIndexType> IndexType(RenderFormat format) {
  switch (format) {
    case RenderFormat::R32_UINT:
      return VK_INDEX_TYPE_UINT32;
    case RenderFormat::R16_UINT:
      return VK_INDEX_TYPE_UINT16;
    case RenderFormat::R8_UINT:
      return VK_INDEX_TYPE_UINT8_EXT;
    default:
      return std::nullopt;
  }
}

// Covers any access on both sides, because the tracked state of a buffer holds stages but no kinds
// of access. The ignored family indices mean that no queue ownership is transferred.
VkBufferMemoryBarrier WholeBufferBarrier(const VulkanBuffer& buffer) {
  return {.sType = VK_STRUCTURE_TYPE_BUFFER_MEMORY_BARRIER,
          .srcAccessMask = kAnyAccess,
          .dstAccessMask = kAnyAccess,
          .srcQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED,
          .dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED,
          .buffer = buffer.vk(),
          .size = buffer.size()};
}

// Null unless the pool has all of these queries.
VkQueryPool PoolWith(const RenderQueryPool* given, uint32_t first, uint32_t count = 1) {
  const auto* pool = Usable<const VulkanQueryPool>(given);
  // The sum is taken in 64 bits so that it cannot wrap: first 4294967295 with count 1 makes
  // 4294967296 and is refused, where 32 bits would give 0 and pass.
  return pool != nullptr && uint64_t{first} + count <= pool->getCount() ? pool->vk()
                                                                        : VK_NULL_HANDLE;
}

}  // namespace

VulkanCommandList::VulkanCommandList(const DeviceContext& context, uint32_t queue_family)
    : context_(context) {
  // begin resets the command buffer by itself rather than through its pool, which Vulkan permits
  // only with this flag.
  const VkCommandPoolCreateInfo pool_info = {
      .sType = VK_STRUCTURE_TYPE_COMMAND_POOL_CREATE_INFO,
      .flags = VK_COMMAND_POOL_CREATE_RESET_COMMAND_BUFFER_BIT,
      .queueFamilyIndex = queue_family};
  pool_ =
      decltype(pool_)::Create(context.vk, vkCreateCommandPool, pool_info, "vkCreateCommandPool");
  const VkCommandBufferAllocateInfo info = {.sType = VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO,
                                            .commandPool = pool_.get(),
                                            .level = VK_COMMAND_BUFFER_LEVEL_PRIMARY,
                                            .commandBufferCount = 1};
  setValid(pool_ && Succeeded(vkAllocateCommandBuffers(context.vk, &info, &buffer_),
                              "vkAllocateCommandBuffers"));
}

// A null vk_ turns the recording methods into no-ops, while buffer_ keeps the handle for the next
// begin.
void VulkanCommandList::Unbind() {
  vk_ = VK_NULL_HANDLE;
  graphics_.Unbind();
  compute_.Unbind();
  has_indices_ = false;
  // A rate of 0 by 0 equals no real rate, so the 1 by 1 set by the next begin is not skipped as
  // unchanged.
  shading_rate_ = {};
  passes_.Restart(buffer_);
}

// Any failure on the way leaves vk_ null, and the calls that follow then record nothing. The
// buffer must no longer be in use by the GPU, since it is reset here.
void VulkanCommandList::begin() {
  Unbind();
  executable_ = false;
  // Forgets the changes of the last recording without giving them back, which amounts to taking it
  // as run. A list that did not run has to be settled before it begins again.
  changes_.clear();
  if (!isValid()) return;
  vkResetCommandBuffer(buffer_, 0);
  const VkCommandBufferBeginInfo info = {.sType = VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO,
                                         .flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT};
  if (!Succeeded(vkBeginCommandBuffer(buffer_, &info), "vkBeginCommandBuffer")) return;
  // Set before the shading rate, which is recorded through it. The rate is dynamic state and
  // carries no value over from an earlier recording.
  vk_ = buffer_;
  setFragmentShadingRate(1, 1);
}

// The render pass has to be closed before the command buffer can end. When nothing is being
// recorded the call returns early, so a second end leaves the result of the first in place.
void VulkanCommandList::end() {
  if (!LeavePass()) return;
  executable_ = Succeeded(vkEndCommandBuffer(vk_), "vkEndCommandBuffer");
  Unbind();
  // A list that failed to end cannot be submitted, so its barriers will not happen and their
  // states are returned at once.
  if (!executable_) Settle(false);
}

// Newest first matters. If a texture went from A to B to C, the changes are A-B and B-C: undoing
// B-C finds C and restores B, then undoing A-B finds B and restores A. In the other order A-B
// would find C, do nothing, and the texture would end at B. The list is emptied, so settling twice
// is harmless.
void VulkanCommandList::Settle(bool ran) const {
  if (!ran) std::for_each(changes_.rbegin(), changes_.rend(), BarrierState::GiveBack);
  changes_.clear();
}

// Remembers the change for Settle and hands back the state before it, which barriers needs as the
// source side.
BarrierState::Value VulkanCommandList::Note(const BarrierState::Change& change) {
  changes_.push_back(change);
  return change.Before();
}

// For commands that Vulkan forbids inside a render pass. It tells whether the list is recording.
// Callers test their own arguments first, so that a call with nothing to do does not break up the
// open pass.
bool VulkanCommandList::LeavePass() {
  passes_.Close();
  return vk_ != VK_NULL_HANDLE;
}

// Folds the whole call into one pipeline barrier. The caller names just the new stages and
// layouts; the old ones come from the tracked state, which each Exchange replaces in the same
// step. Resources that are not usable are skipped.
void VulkanCommandList::barriers(uint32_t stages, const RenderBufferBarrier* bufferBarriers,
                                 uint32_t bufferBarrierCount,
                                 const RenderTextureBarrier* textureBarriers,
                                 uint32_t textureBarrierCount) {
  if (!vk_) return;
  uint32_t before = RenderBarrierStages::NONE;
  auto& buffers = Scratch<VkBufferMemoryBarrier>();
  for (const RenderBufferBarrier& barrier : std::span(bufferBarriers, bufferBarrierCount)) {
    if (auto* buffer = Usable<VulkanBuffer>(barrier.buffer)) {
      buffers.push_back(WholeBufferBarrier(*buffer));
      before |= Note(buffer->barrier_state().Exchange({.stages = stages})).stages;
    }
  }
  auto& images = Scratch<VkImageMemoryBarrier>();
  for (const RenderTextureBarrier& barrier : std::span(textureBarriers, textureBarrierCount)) {
    if (auto* texture = Usable<VulkanTexture>(barrier.texture)) {
      const VkImageLayout layout = toVk(barrier.layout);
      const BarrierState::Value previous =
          Note(texture->barrier_state().Exchange({layout, stages}));
      // The old layout is the one left by the barriers recorded before, in this list or another,
      // so lists must run in the order they were recorded.
      images.push_back(texture->Transition(previous.layout, layout));
      before |= previous.stages;
    }
  }
  // With no usable resource the open pass goes on undisturbed and nothing is counted.
  if (buffers.empty() && images.empty()) return;
  passes_.Close();
  // The source stages of all resources are joined into one mask, so a buffer last used by one
  // stage also waits for the stages that last used the others. Splitting a call narrows the wait
  // at the price of more barriers.
  const StageMasks masks =
      BarrierStageMasks(before, stages, context_.capabilities.geometryShader, g_exactBarrierStages);
  vkCmdPipelineBarrier(vk_, masks.source, masks.destination, 0, 0, nullptr, CountOf(buffers),
                       buffers.data(), CountOf(images), images.data());
  // Counts calls rather than resources. Relaxed order is enough, as no other data is published
  // through the number.
  g_statBarriers.fetch_add(1, std::memory_order_relaxed);
}

void VulkanCommandList::dispatch(uint32_t x, uint32_t y, uint32_t z) {
  // Readiness is tested first, so a dispatch that is dropped leaves the pass open.
  if (compute_.ready() && LeavePass()) vkCmdDispatch(vk_, x, y, z);
}

void VulkanCommandList::drawInstanced(uint32_t vertexCountPerInstance, uint32_t instanceCount,
                                      uint32_t startVertex, uint32_t startInstance) {
  // The pass is opened on demand by the draw itself. Open comes last in the test, so that a draw
  // without a ready bind point does not start one; if it fails, the draw is dropped.
  if (!graphics_.ready() || !passes_.Open(graphics_.reads_inputs)) return;
  vkCmdDraw(vk_, vertexCountPerInstance, instanceCount, startVertex, startInstance);
}

void VulkanCommandList::drawIndexedInstanced(uint32_t indexCountPerInstance, uint32_t instanceCount,
                                             uint32_t startIndex, int32_t baseVertex,
                                             uint32_t startInstance) {
  if (!graphics_.ready() || !has_indices_ || !passes_.Open(graphics_.reads_inputs)) return;
  vkCmdDrawIndexed(vk_, indexCountPerInstance, instanceCount, startIndex, baseVertex,
                   startInstance);
}

// Null takes the pipeline away from both bind points, since it does not tell which one is meant.
// Otherwise the pipeline's own bind point selects the side, and the other side keeps its pipeline.
void VulkanCommandList::setPipeline(const RenderPipeline* given) {
  if (given == nullptr || !vk_) {
    graphics_.has_pipeline = compute_.has_pipeline = false;
    return;
  }
  const auto& pipeline = *static_cast<const VulkanPipeline*>(given);
  BindPoint& point = pipeline.bind_point() == graphics_.vk ? graphics_ : compute_;
  point.has_pipeline = true;
  // Handed to passes_ by each draw, because whether the shaders read input attachments bears on
  // the pass to open.
  point.reads_inputs = pipeline.reads_inputs();
  vkCmdBindPipeline(vk_, pipeline.bind_point(), pipeline.vk());
}

void VulkanCommandList::BindPoint::SetLayout(const RenderPipelineLayout* given) {
  const auto* usable = Usable<const VulkanPipelineLayout>(given);
  // The marks are numbered by the set indices of the old layout and mean nothing under another.
  // Setting the same layout again keeps them. An unusable layout is stored as null, which stops
  // push constants and set binding.
  if (std::exchange(layout, usable) != usable) invalid_sets = 0;
}

void VulkanCommandList::PushConstants(const BindPoint& point, uint32_t range_index,
                                      const void* data, uint32_t offset, uint32_t size) {
  if (!vk_ || point.layout == nullptr || range_index >= point.layout->push_constants().size()) {
    return;
  }
  const VkPushConstantRange& range = point.layout->push_constants()[range_index];
  // The offset counts from the start of the range: for a range at 16, offset 4 and size 8 write
  // bytes 20 to 27. A size of 0 stands for the size of the whole range. Stages that do not belong
  // to this bind point are masked out.
  vkCmdPushConstants(vk_, point.layout->vk(), range.stageFlags & point.stages,
                     range.offset + offset, size != 0 ? size : range.size, data);
}

// An unusable set is not bound but marked: index 3 sets bit 3, the value 8. A valid set bound
// there later clears the bit, as does a change of layout. Indices stay below 32, which keeps the
// shift within the word. The layout has to be set before the sets, since binding needs it.
void VulkanCommandList::BindSet(BindPoint& point, RenderDescriptorSet* set, uint32_t index,
                                const uint32_t* dynamic_offsets, uint32_t dynamic_offset_count) {
  if (!vk_ || point.layout == nullptr || index >= kMaxBindings) return;
  if (!IsValid(set)) {
    point.invalid_sets |= 1u << index;
    return;
  }
  point.invalid_sets &= ~(1u << index);
  const VkDescriptorSet handle = static_cast<VulkanDescriptorSet*>(set)->vk();
  vkCmdBindDescriptorSets(vk_, point.vk, point.layout->vk(), index, 1, &handle,
                          dynamic_offset_count, dynamic_offsets);
}

void VulkanCommandList::setComputePipelineLayout(const RenderPipelineLayout* layout) {
  compute_.SetLayout(layout);
}

void VulkanCommandList::setComputePushConstants(uint32_t rangeIndex, const void* data,
                                                uint32_t offset, uint32_t size) {
  PushConstants(compute_, rangeIndex, data, offset, size);
}

void VulkanCommandList::setComputeDescriptorSet(RenderDescriptorSet* set, uint32_t setIndex) {
  BindSet(compute_, set, setIndex);
}

void VulkanCommandList::setGraphicsPipelineLayout(const RenderPipelineLayout* layout) {
  graphics_.SetLayout(layout);
}

void VulkanCommandList::setGraphicsPushConstants(uint32_t rangeIndex, const void* data,
                                                 uint32_t offset, uint32_t size) {
  PushConstants(graphics_, rangeIndex, data, offset, size);
}

void VulkanCommandList::setGraphicsDescriptorSet(RenderDescriptorSet* set, uint32_t setIndex) {
  BindSet(graphics_, set, setIndex);
}

// Vulkan expects one offset for each dynamic descriptor in the set, in binding order.
void VulkanCommandList::setGraphicsDescriptorSetDynamic(RenderDescriptorSet* set, uint32_t setIndex,
                                                        const uint32_t* dynamicOffsets,
                                                        uint32_t dynamicOffsetCount) {
  BindSet(graphics_, set, setIndex, dynamicOffsets, dynamicOffsetCount);
}

void VulkanCommandList::setGraphicsRootDescriptor(RenderBufferReference, uint32_t) {}

void VulkanCommandList::setIndexBuffer(const RenderIndexBufferView* view) {
  // A null view leaves the earlier index buffer bound, unlike a view with an unusable buffer or
  // format, after which indexed draws are dropped.
  if (!vk_ || view == nullptr) return;
  const auto* buffer = Usable<const VulkanBuffer>(view->buffer.ref);
  std::optional<VkIndexType> type = IndexType(view->format);
  if (type == VK_INDEX_TYPE_UINT8_EXT && !context_.index_type_uint8) {
    type = std::nullopt;
    Refuse("index buffer", "the device has no 8-bit indices");
  }
  has_indices_ = buffer != nullptr && type;
  if (has_indices_) vkCmdBindIndexBuffer(vk_, buffer->vk(), view->buffer.offset, *type);
}

void VulkanCommandList::setVertexBuffers(uint32_t startSlot, const RenderVertexBufferView* views,
                                         uint32_t viewCount, const RenderInputSlot*) {
  if (!vk_ || views == nullptr || viewCount == 0 || viewCount > kMaxBindings) return;
  VkBuffer buffers[kMaxBindings];
  VkDeviceSize offsets[kMaxBindings];
  for (uint32_t i = 0; i < viewCount; ++i) {
    const auto* buffer = Usable<const VulkanBuffer>(views[i].buffer.ref);
    // An unusable buffer is replaced rather than left out, so that the following views keep their
    // slots. Views of A, nothing and B from slot 2 bind A to 2, the empty buffer to 3 and B to 4.
    buffers[i] = buffer != nullptr ? buffer->vk() : context_.empty_vertex_buffer;
    offsets[i] = buffer != nullptr ? views[i].buffer.offset : 0;
  }
  vkCmdBindVertexBuffers(vk_, startSlot, viewCount, buffers, offsets);
}

uint32_t VulkanCommandList::ViewportCount(uint32_t wanted) const {
  // Vulkan does not accept a count of 0, so it becomes 1, and the caller's array must hold at
  // least one element even then. On a device with 16 viewports a wish for 20 gives 16. The upper
  // bound also protects the fixed arrays of the callers.
  return std::clamp(wanted, 1u, std::min(context_.max_viewports, kMaxBindings));
}

void VulkanCommandList::setViewports(const RenderViewport* viewports, uint32_t count) {
  if (!vk_ || viewports == nullptr) return;
  count = ViewportCount(count);
  VkViewport converted[kMaxBindings];
  std::transform(viewports, viewports + count, converted, [](const RenderViewport& it) {
    return VkViewport{it.x, it.y, it.width, it.height, it.minDepth, it.maxDepth};
  });
  vkCmdSetViewport(vk_, 0, count, converted);
}

void VulkanCommandList::setScissors(const RenderRect* rects, uint32_t count) {
  if (!vk_ || rects == nullptr) return;
  count = ViewportCount(count);
  VkRect2D converted[kMaxBindings];
  std::transform(rects, rects + count, converted, [](const RenderRect& it) { return toVk(it); });
  vkCmdSetScissor(vk_, 0, count, converted);
}

void VulkanCommandList::setFramebuffer(const RenderFramebuffer* framebuffer) {
  if (!vk_) return;
  passes_.SetFramebuffer(Usable<const VulkanFramebuffer>(framebuffer));
  // Every framebuffer starts at the full rate, so a coarser rate has to be set after the
  // framebuffer, not before.
  setFragmentShadingRate(1, 1);
}

void VulkanCommandList::setDepthBias(float depthBias, float depthBiasClamp,
                                     float slopeScaledDepthBias) {
  if (vk_) vkCmdSetDepthBias(vk_, depthBias, depthBiasClamp, slopeScaledDepthBias);
}

// Left to passes_, which knows whether a pass is open and so whether the clear can become a load
// operation. The same holds for clearDepthStencil.
void VulkanCommandList::clearColor(uint32_t attachmentIndex, RenderColor color,
                                   const RenderRect* clearRects, uint32_t clearRectCount) {
  passes_.ClearColor(attachmentIndex, color, {clearRects, clearRectCount});
}

void VulkanCommandList::clearDepthStencil(bool clearDepth, bool clearStencil, float depthValue,
                                          uint32_t stencilValue, const RenderRect* clearRects,
                                          uint32_t clearRectCount) {
  passes_.ClearDepthStencil((clearDepth ? kClearDepth : 0) | (clearStencil ? kClearStencil : 0),
                            {depthValue, stencilValue}, {clearRects, clearRectCount});
}

void VulkanCommandList::copyBufferRegion(RenderBufferReference destination,
                                         RenderBufferReference source, uint64_t size) {
  const auto* to = Usable<const VulkanBuffer>(destination.ref);
  const auto* from = Usable<const VulkanBuffer>(source.ref);
  // Vulkan forbids a copy of 0 bytes. LeavePass stands last so that a refused copy does not end
  // the pass.
  if (to == nullptr || from == nullptr || size == 0 || !LeavePass()) return;
  // The source offset comes first here, the reverse of the parameter order.
  const VkBufferCopy copy = {source.offset, destination.offset, size};
  vkCmdCopyBuffer(vk_, from->vk(), to->vk(), 1, &copy);
}

void VulkanCommandList::copyTextureRegion(const RenderTextureCopyLocation& destination,
                                          const RenderTextureCopyLocation& source,
                                          uint32_t destinationX, uint32_t destinationY,
                                          uint32_t destinationZ, const RenderBox* sourceBox) {
  if (!LeavePass()) return;
  RecordRegionCopy(vk_, destination, source, Offset(destinationX, destinationY, destinationZ),
                   sourceBox);
}

void VulkanCommandList::copyBuffer(const RenderBuffer* destination, const RenderBuffer* source) {
  if (const auto* to = Usable<const VulkanBuffer>(destination)) {
    // The destination sets the length, so the source must be at least as large: into 256 bytes
    // from a buffer of 1024 go the first 256. An unusable source is refused by the callee.
    copyBufferRegion({to}, {source}, to->size());
  }
}

void VulkanCommandList::copyTexture(const RenderTexture* destination, const RenderTexture* source) {
  const auto* to = Usable<const VulkanTexture>(destination);
  const auto* from = Usable<const VulkanTexture>(source);
  if (to != nullptr && from != nullptr && LeavePass()) RecordTextureCopy(vk_, *to, *from);
}

void VulkanCommandList::resolveTexture(const RenderTexture* destination,
                                       const RenderTexture* source) {
  // Without a source rectangle and with a destination at the origin, this is the whole-texture
  // case of the region resolve.
  resolveTextureRegion(destination, 0, 0, source, nullptr, RenderResolveMode::AVERAGE);
}

void VulkanCommandList::resolveTextureRegion(const RenderTexture* destination,
                                             uint32_t destinationX, uint32_t destinationY,
                                             const RenderTexture* source,
                                             const RenderRect* sourceRect, RenderResolveMode) {
  const auto* to = Usable<const VulkanTexture>(destination);
  const auto* from = Usable<const VulkanTexture>(source);
  if (to == nullptr || from == nullptr || !LeavePass()) return;
  RecordResolve(vk_, *to, Offset(destinationX, destinationY, 0), *from, sourceRect);
}

void VulkanCommandList::discardTexture(const RenderTexture*) {}

void VulkanCommandList::resetQueryPool(const RenderQueryPool* given, uint32_t firstQuery,
                                       uint32_t queryCount) {
  const VkQueryPool pool = PoolWith(given, firstQuery, queryCount);
  // Queries cannot be reset inside a pass, and they must be reset before they are written again.
  if (pool && LeavePass()) vkCmdResetQueryPool(vk_, pool, firstQuery, queryCount);
}

void VulkanCommandList::writeTimestamp(const RenderQueryPool* given, uint32_t queryIndex) {
  const VkQueryPool pool = PoolWith(given, queryIndex);
  // Allowed inside a pass, so an open one is left alone. At the bottom of the pipe the time is
  // taken once all earlier commands have finished.
  if (pool && vk_) vkCmdWriteTimestamp(vk_, VK_PIPELINE_STAGE_BOTTOM_OF_PIPE_BIT, pool, queryIndex);
}

void VulkanCommandList::beginOcclusionQuery(const RenderQueryPool* given, uint32_t queryIndex) {
  const VkQueryPool pool = PoolWith(given, queryIndex);
  // Vulkan wants a query begun outside a pass to end outside one. Both ends therefore close the
  // pass, which lets one query span several passes.
  if (!pool || !LeavePass()) return;
  // The precise bit is legal only with the device feature; without it the result is reliable just
  // as zero or not zero.
  vkCmdBeginQuery(vk_, pool, queryIndex,
                  context_.features.occlusionQueryPrecise ? VK_QUERY_CONTROL_PRECISE_BIT : 0);
}

void VulkanCommandList::endOcclusionQuery(const RenderQueryPool* given, uint32_t queryIndex) {
  const VkQueryPool pool = PoolWith(given, queryIndex);
  if (pool && LeavePass()) vkCmdEndQuery(vk_, pool, queryIndex);
}

// Also called by begin and setFramebuffer, so a repeated rate is filtered out here.
void VulkanCommandList::setFragmentShadingRate(uint32_t width, uint32_t height) {
  if (!vk_ || !context_.fragment_shading_rate) return;
  if (shading_rate_.width == width && shading_rate_.height == height) return;
  shading_rate_ = {width, height};
  // Keeping at both steps lets the rate set here stand, whatever a primitive or an attachment asks
  // for.
  constexpr VkFragmentShadingRateCombinerOpKHR kCombiners[] = {
      VK_FRAGMENT_SHADING_RATE_COMBINER_OP_KEEP_KHR, VK_FRAGMENT_SHADING_RATE_COMBINER_OP_KEEP_KHR};
  vkCmdSetFragmentShadingRateKHR(vk_, &shading_rate_, kCombiners);
}

// Ray tracing calls report and record nothing, and the open pass and bindings stay as they are.
// VulkanBuffer likewise refuses buffers with ray tracing flags.
void VulkanCommandList::traceRays(uint32_t, uint32_t, uint32_t, RenderBufferReference,
                                  const RenderShaderBindingGroupsInfo&) {
  ReportNoRaytracing();
}

void VulkanCommandList::setRaytracingPipelineLayout(const RenderPipelineLayout*) {
  ReportNoRaytracing();
}

void VulkanCommandList::setRaytracingPushConstants(uint32_t, const void*, uint32_t, uint32_t) {
  ReportNoRaytracing();
}

void VulkanCommandList::setRaytracingDescriptorSet(RenderDescriptorSet*, uint32_t) {
  ReportNoRaytracing();
}

void VulkanCommandList::buildBottomLevelAS(const RenderAccelerationStructure*,
                                           RenderBufferReference,
                                           const RenderBottomLevelASBuildInfo&) {
  ReportNoRaytracing();
}

void VulkanCommandList::buildTopLevelAS(const RenderAccelerationStructure*, RenderBufferReference,
                                        RenderBufferReference, const RenderTopLevelASBuildInfo&) {
  ReportNoRaytracing();
}

}  // namespace rhi
