/*
 * Turns each call on the command list into a record that can be replayed on another list later.
 * Record() stores the arguments by value beside a function that calls the same member of the real
 * list. Arrays wrapped in Copy travel inside the record, because the caller's memory may be gone
 * by then, and Keep() swaps their pointers for the copies. Other pointers are stored as they are,
 * so the objects behind them have to live until the replay is over.
 */
#include "native/backend/deferred/deferred_list.h"

#include <cstdlib>
#include <memory>
#include <tuple>
#include <type_traits>

#include "support/bytes.h"

namespace sarn::native {
namespace {

using List = rhi::RenderCommandList;

// Marks a pointer argument whose elements go into the record. Null stays null.
template <typename T>
struct Copy {
  // A null source counts as no elements whatever `length` says, so no room is reserved for it. The
  // count that the command itself receives is a separate argument and stays as given.
  Copy(const T* source, size_t length) : elements(source), count(source ? length : 0) {}

  // Borrowed from the caller and read only while Record() runs.
  const T* elements;
  size_t count;
};

// A plain argument lives in the tuple and needs no room behind it. For a Copy, the more
// specialised overload below is chosen.
template <typename T>
size_t CopiedBytes(const T&) {
  return 0;
}

// Rounded up so that the array behind this one starts aligned too. Record() reserves room by this
// size and Keep() advances by it; the two must agree, or a copy would run past the payload.
template <typename T>
size_t CopiedBytes(const Copy<T>& copy) {
  return AlignUp(copy.count * sizeof(T), RecordStream::kAlignment);
}

// Pointers to pipelines, buffers and the like also come through here: the address is copied and
// the object is not. `room` stays where it is.
template <typename T>
T Keep(const T& value, std::byte*&) {
  return value;
}

// Returns the address of the copy inside the record, which takes the place of the caller's pointer
// in the tuple. Null gives null. An array that is not null but has no elements gives a pointer
// that must not be read, and uses no room.
template <typename T>
const T* Keep(const Copy<T>& copy, std::byte*& room) {
  if (!copy.elements) return nullptr;
  // The exchange yields the present position and moves `room` on to the place of the next array.
  T* kept = reinterpret_cast<T*>(std::exchange(room, room + CopiedBytes(copy)));
  // The payload is raw memory with no objects in it yet, so the elements are constructed, not
  // assigned.
  std::uninitialized_copy_n(copy.elements, copy.count, kept);
  return kept;
}

// A record's payload is the tuple of the command's arguments, then the elements they point to.
template <auto kCommand, typename... Arguments>
void Record(RecordStream& stream, const Arguments&... arguments) {
  using Kept = std::tuple<decltype(Keep(arguments, std::declval<std::byte*&>()))...>;
  // The replay function does not destroy the tuple, so the tuple may hold nothing that needs a
  // destructor. Nor may it ask for a stricter alignment than the records are laid out with.
  static_assert(std::is_trivially_destructible_v<Kept> &&
                alignof(Kept) <= RecordStream::kAlignment);
  // Padding after the tuple, so that the first copied array starts aligned.
  constexpr size_t kKeptBytes = AlignUp(sizeof(Kept), RecordStream::kAlignment);

  // Captures nothing: the command and the tuple type are fixed at compile time, and the payload
  // brings the rest. The call through the member pointer is virtual, so it reaches the override of
  // the real list.
  const RecordStream::Replay replay = [](List& target, const void* payload) {
    std::apply([&](const auto&... kept) { (target.*kCommand)(kept...); },
               *static_cast<const Kept*>(payload));
  };
  // Sums the tuple and the copied arrays. If the alignment were 16, a tuple of 24 bytes and one
  // array of 20 bytes would take 32 + 32 = 64.
  std::byte* payload = stream.Append(replay, (kKeptBytes + ... + CopiedBytes(arguments)));
  std::byte* room = payload + kKeptBytes;
  // Braces evaluate their elements from left to right, so the arrays lie in the order of the
  // arguments: for setVertexBuffers first the views, then the input slots.
  new (payload) Kept{Keep(arguments, room)...};
  // Has to come last, when tuple and arrays are complete, since the record is then open to the
  // worker.
  stream.Publish();
}

}  // namespace

// The counts are passed beside the arrays because a Copy reaches the real list as a bare pointer.
void DeferredCommandList::barriers(uint32_t stages, const rhi::RenderBufferBarrier* buffer_barriers,
                                   uint32_t buffer_barrier_count,
                                   const rhi::RenderTextureBarrier* texture_barriers,
                                   uint32_t texture_barrier_count) {
  Record<&List::barriers>(stream_, stages, Copy(buffer_barriers, buffer_barrier_count),
                          buffer_barrier_count, Copy(texture_barriers, texture_barrier_count),
                          texture_barrier_count);
}

void DeferredCommandList::dispatch(uint32_t x, uint32_t y, uint32_t z) {
  Record<&List::dispatch>(stream_, x, y, z);
}

void DeferredCommandList::traceRays(uint32_t, uint32_t, uint32_t, rhi::RenderBufferReference,
                                    const rhi::RenderShaderBindingGroupsInfo&) {
  std::abort();
}

void DeferredCommandList::drawInstanced(uint32_t vertex_count, uint32_t instance_count,
                                        uint32_t start_vertex, uint32_t start_instance) {
  Record<&List::drawInstanced>(stream_, vertex_count, instance_count, start_vertex, start_instance);
}

void DeferredCommandList::drawIndexedInstanced(uint32_t index_count, uint32_t instance_count,
                                               uint32_t start_index, int32_t base_vertex,
                                               uint32_t start_instance) {
  Record<&List::drawIndexedInstanced>(stream_, index_count, instance_count, start_index,
                                      base_vertex, start_instance);
}

void DeferredCommandList::setPipeline(const rhi::RenderPipeline* pipeline) {
  Record<&List::setPipeline>(stream_, pipeline);
}

void DeferredCommandList::setComputePipelineLayout(const rhi::RenderPipelineLayout* layout) {
  Record<&List::setComputePipelineLayout>(stream_, layout);
}

// The cast to bytes gives Copy an element size, so that `size` is the number of elements. `offset`
// places the data in the push-constant range and does not shift the source: offset 16 with size 8
// copies the first 8 bytes at `data`.
void DeferredCommandList::setComputePushConstants(uint32_t range_index, const void* data,
                                                  uint32_t offset, uint32_t size) {
  if (size == 0) return;
  Record<&List::setComputePushConstants>(
      stream_, range_index, Copy(static_cast<const std::byte*>(data), size), offset, size);
}

// Only the address of the set is recorded, so the replay is given the set as it is then and not as
// it was at this call.
void DeferredCommandList::setComputeDescriptorSet(rhi::RenderDescriptorSet* set,
                                                  uint32_t set_index) {
  Record<&List::setComputeDescriptorSet>(stream_, set, set_index);
}

void DeferredCommandList::setGraphicsPipelineLayout(const rhi::RenderPipelineLayout* layout) {
  Record<&List::setGraphicsPipelineLayout>(stream_, layout);
}

// The bytes are copied at once, so the caller may overwrite `data` for its next draw although this
// one has not been replayed yet.
void DeferredCommandList::setGraphicsPushConstants(uint32_t range_index, const void* data,
                                                   uint32_t offset, uint32_t size) {
  if (size == 0) return;
  Record<&List::setGraphicsPushConstants>(
      stream_, range_index, Copy(static_cast<const std::byte*>(data), size), offset, size);
}

void DeferredCommandList::setGraphicsDescriptorSet(rhi::RenderDescriptorSet* set,
                                                   uint32_t set_index) {
  Record<&List::setGraphicsDescriptorSet>(stream_, set, set_index);
}

// The offsets are copied, so one array can be reused for set after set.
void DeferredCommandList::setGraphicsDescriptorSetDynamic(rhi::RenderDescriptorSet* set,
                                                          uint32_t set_index,
                                                          const uint32_t* dynamic_offsets,
                                                          uint32_t dynamic_offset_count) {
  Record<&List::setGraphicsDescriptorSetDynamic>(
      stream_, set, set_index, Copy(dynamic_offsets, dynamic_offset_count), dynamic_offset_count);
}

void DeferredCommandList::setGraphicsRootDescriptor(rhi::RenderBufferReference buffer,
                                                    uint32_t root_descriptor_index) {
  Record<&List::setGraphicsRootDescriptor>(stream_, buffer, root_descriptor_index);
}

void DeferredCommandList::setRaytracingPipelineLayout(const rhi::RenderPipelineLayout*) {
  std::abort();
}

void DeferredCommandList::setRaytracingPushConstants(uint32_t, const void*, uint32_t, uint32_t) {
  std::abort();
}

void DeferredCommandList::setRaytracingDescriptorSet(rhi::RenderDescriptorSet*, uint32_t) {
  std::abort();
}

// A view is a single structure, hence the count of 1. The buffer that it refers to is not copied.
void DeferredCommandList::setIndexBuffer(const rhi::RenderIndexBufferView* view) {
  Record<&List::setIndexBuffer>(stream_, Copy(view, 1));
}

// `input_slots` has no count of its own and is copied with that of the views: 3 views mean 3 slots
// are read as well.
void DeferredCommandList::setVertexBuffers(uint32_t start_slot,
                                           const rhi::RenderVertexBufferView* views,
                                           uint32_t view_count,
                                           const rhi::RenderInputSlot* input_slots) {
  Record<&List::setVertexBuffers>(stream_, start_slot, Copy(views, view_count), view_count,
                                  Copy(input_slots, view_count));
}

void DeferredCommandList::setViewports(const rhi::RenderViewport* viewports, uint32_t count) {
  Record<&List::setViewports>(stream_, Copy(viewports, count), count);
}

void DeferredCommandList::setScissors(const rhi::RenderRect* rects, uint32_t count) {
  Record<&List::setScissors>(stream_, Copy(rects, count), count);
}

void DeferredCommandList::setFramebuffer(const rhi::RenderFramebuffer* framebuffer) {
  Record<&List::setFramebuffer>(stream_, framebuffer);
}

void DeferredCommandList::setDepthBias(float depth_bias, float depth_bias_clamp,
                                       float slope_scaled_depth_bias) {
  Record<&List::setDepthBias>(stream_, depth_bias, depth_bias_clamp, slope_scaled_depth_bias);
}

// Null rectangles stay null and the count goes along unchanged, so the real list sees the same
// pair as in a direct call.
void DeferredCommandList::clearColor(uint32_t attachment_index, rhi::RenderColor color,
                                     const rhi::RenderRect* clear_rects,
                                     uint32_t clear_rect_count) {
  Record<&List::clearColor>(stream_, attachment_index, color, Copy(clear_rects, clear_rect_count),
                            clear_rect_count);
}

void DeferredCommandList::clearDepthStencil(bool clear_depth, bool clear_stencil, float depth_value,
                                            uint32_t stencil_value,
                                            const rhi::RenderRect* clear_rects,
                                            uint32_t clear_rect_count) {
  Record<&List::clearDepthStencil>(stream_, clear_depth, clear_stencil, depth_value, stencil_value,
                                   Copy(clear_rects, clear_rect_count), clear_rect_count);
}

void DeferredCommandList::copyBufferRegion(rhi::RenderBufferReference to,
                                           rhi::RenderBufferReference from, uint64_t size) {
  Record<&List::copyBufferRegion>(stream_, to, from, size);
}

// `to` and `from` come in as references, but the tuple holds whole values, because Keep() returns
// by value. A missing box stays null.
void DeferredCommandList::copyTextureRegion(const rhi::RenderTextureCopyLocation& to,
                                            const rhi::RenderTextureCopyLocation& from,
                                            uint32_t to_x, uint32_t to_y, uint32_t to_z,
                                            const rhi::RenderBox* from_box) {
  Record<&List::copyTextureRegion>(stream_, to, from, to_x, to_y, to_z, Copy(from_box, 1));
}

void DeferredCommandList::copyBuffer(const rhi::RenderBuffer* to, const rhi::RenderBuffer* from) {
  Record<&List::copyBuffer>(stream_, to, from);
}

void DeferredCommandList::copyTexture(const rhi::RenderTexture* to,
                                      const rhi::RenderTexture* from) {
  Record<&List::copyTexture>(stream_, to, from);
}

void DeferredCommandList::resolveTexture(const rhi::RenderTexture* to,
                                         const rhi::RenderTexture* from) {
  Record<&List::resolveTexture>(stream_, to, from);
}

// The rectangle is copied if there is one; the textures are recorded by address.
void DeferredCommandList::resolveTextureRegion(const rhi::RenderTexture* to, uint32_t to_x,
                                               uint32_t to_y, const rhi::RenderTexture* from,
                                               const rhi::RenderRect* from_rect,
                                               rhi::RenderResolveMode resolve_mode) {
  Record<&List::resolveTextureRegion>(stream_, to, to_x, to_y, from, Copy(from_rect, 1),
                                      resolve_mode);
}

void DeferredCommandList::buildBottomLevelAS(const rhi::RenderAccelerationStructure*,
                                             rhi::RenderBufferReference,
                                             const rhi::RenderBottomLevelASBuildInfo&) {
  std::abort();
}

void DeferredCommandList::buildTopLevelAS(const rhi::RenderAccelerationStructure*,
                                          rhi::RenderBufferReference, rhi::RenderBufferReference,
                                          const rhi::RenderTopLevelASBuildInfo&) {
  std::abort();
}

void DeferredCommandList::discardTexture(const rhi::RenderTexture* texture) {
  Record<&List::discardTexture>(stream_, texture);
}

void DeferredCommandList::resetQueryPool(const rhi::RenderQueryPool* pool, uint32_t first_query,
                                         uint32_t query_count) {
  Record<&List::resetQueryPool>(stream_, pool, first_query, query_count);
}

// The GPU takes the time when it reaches the replayed command, so the delay between this call and
// the replay is not measured as such.
void DeferredCommandList::writeTimestamp(const rhi::RenderQueryPool* pool, uint32_t query_index) {
  Record<&List::writeTimestamp>(stream_, pool, query_index);
}

void DeferredCommandList::beginOcclusionQuery(const rhi::RenderQueryPool* pool,
                                              uint32_t query_index) {
  Record<&List::beginOcclusionQuery>(stream_, pool, query_index);
}

void DeferredCommandList::endOcclusionQuery(const rhi::RenderQueryPool* pool,
                                            uint32_t query_index) {
  Record<&List::endOcclusionQuery>(stream_, pool, query_index);
}

void DeferredCommandList::setFragmentShadingRate(uint32_t width, uint32_t height) {
  Record<&List::setFragmentShadingRate>(stream_, width, height);
}

}  // namespace sarn::native
