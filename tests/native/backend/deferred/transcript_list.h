/*
 * Turns each call on a render command list into one string, its name and then its arguments,
 * without recording anything for a device. Every override hands its arguments to Note, which makes
 * bytes of them through the Text overloads and appends the joined string to `calls`. What a
 * pointer to an array leads to is read by Array while the override runs, so the caller may reuse
 * or free the array afterwards. Pipelines, sets, textures and other objects passed by pointer are
 * known by their address alone. The ray tracing and acceleration structure calls leave their name
 * and nothing else.
 */
#pragma once

#include <chrono>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "render_interface/command_list.h"

namespace sarn::test {

// Writes down every call with the bytes of its arguments and of the arrays they point to.
class TranscriptList final : public rhi::RenderCommandList {
 public:
  // One entry for each call, in the order made. Arguments follow the name as raw bytes without
  // separators, so dispatch(1, 2, 3) gives 8 letters and 12 bytes, 20 in all, zeros among them. No
  // lock guards the vector: read it when no other thread can still be recording.
  std::vector<std::string> calls;
  // That each call takes at the least.
  std::chrono::microseconds delay{0};

 private:
  // Copies the object's own bytes, so a pointer gives its address and not what it points to.
  // Padding would be copied too, and its bytes are not determined by the fields, so a struct with
  // padding needs an overload of its own.
  template <typename T>
  static std::string Text(const T& value) {
    return {reinterpret_cast<const char*>(&value), sizeof value};
  }
  // Takes what Array returned. Without this overload the template would win and copy the string
  // object itself, internal pointer included, instead of the text it holds.
  static std::string Text(const std::string& text) { return text; }
  // These have padding.
  static std::string Text(const rhi::RenderTextureBarrier& barrier) {
    // A field added to the barrier goes unrecorded until it is added to this sum.
    return Text(barrier.texture) + Text(barrier.layout);
  }
  static std::string Text(const rhi::RenderVertexBufferView& view) {
    return Text(view.buffer) + Text(view.size);
  }

  // Joins the Text of each element. A null pointer gives "null" and a count of 0 with a real
  // pointer gives an empty string, so the two stay apart.
  template <typename T>
  static std::string Array(const T* elements, size_t count) {
    // Comes before the loop because optional arguments, such as a source box, arrive as null with
    // a count of 1.
    if (!elements) return "null";
    std::string text;
    for (size_t i = 0; i < count; ++i) text += Text(elements[i]);
    return text;
  }
  // Chosen over the template for plain bytes, which are then copied in one go. It has no case for
  // null: `bytes` must point to `count` readable bytes.
  static std::string Array(const char* bytes, size_t count) { return {bytes, count}; }

  // The fold adds the arguments from left to right to the moved name; without arguments the entry
  // is the name alone.
  void Note(std::string name, const auto&... arguments) {
    // Sleeps before the entry is added, so during the delay the call is not yet in `calls`.
    if (delay.count() != 0) std::this_thread::sleep_for(delay);
    calls.push_back((std::move(name) + ... + Text(arguments)));
  }

  void begin() override { Note("begin"); }
  void end() override { Note("end"); }
  void barriers(uint32_t stages, const rhi::RenderBufferBarrier* buffer_barriers,
                uint32_t buffer_barrier_count, const rhi::RenderTextureBarrier* texture_barriers,
                uint32_t texture_barrier_count) override {
    Note("barriers", stages, Array(buffer_barriers, buffer_barrier_count), buffer_barrier_count,
         Array(texture_barriers, texture_barrier_count), texture_barrier_count);
  }
  void dispatch(uint32_t x, uint32_t y, uint32_t z) override { Note("dispatch", x, y, z); }
  // The parameters have no names because none is recorded: two calls with different arguments give
  // equal entries.
  void traceRays(uint32_t, uint32_t, uint32_t, rhi::RenderBufferReference,
                 const rhi::RenderShaderBindingGroupsInfo&) override {
    Note("traceRays");
  }
  void drawInstanced(uint32_t vertex_count, uint32_t instance_count, uint32_t start_vertex,
                     uint32_t start_instance) override {
    Note("drawInstanced", vertex_count, instance_count, start_vertex, start_instance);
  }
  void drawIndexedInstanced(uint32_t index_count, uint32_t instance_count, uint32_t start_index,
                            int32_t base_vertex, uint32_t start_instance) override {
    Note("drawIndexedInstanced", index_count, instance_count, start_index, base_vertex,
         start_instance);
  }
  void setPipeline(const rhi::RenderPipeline* pipeline) override { Note("setPipeline", pipeline); }
  void setComputePipelineLayout(const rhi::RenderPipelineLayout* layout) override {
    Note("setComputePipelineLayout", layout);
  }
  void setComputePushConstants(uint32_t range_index, const void* data, uint32_t offset,
                               uint32_t size) override {
    // The cast picks the byte overload of Array, as a void pointer has no element size. The `size`
    // bytes are read from the start of `data`; `offset` is recorded as a number and does not move
    // the pointer.
    Note("setComputePushConstants", range_index, Array(static_cast<const char*>(data), size),
         offset, size);
  }
  void setComputeDescriptorSet(rhi::RenderDescriptorSet* set, uint32_t set_index) override {
    Note("setComputeDescriptorSet", set, set_index);
  }
  void setGraphicsPipelineLayout(const rhi::RenderPipelineLayout* layout) override {
    Note("setGraphicsPipelineLayout", layout);
  }
  void setGraphicsPushConstants(uint32_t range_index, const void* data, uint32_t offset,
                                uint32_t size) override {
    Note("setGraphicsPushConstants", range_index, Array(static_cast<const char*>(data), size),
         offset, size);
  }
  void setGraphicsDescriptorSet(rhi::RenderDescriptorSet* set, uint32_t set_index) override {
    Note("setGraphicsDescriptorSet", set, set_index);
  }
  void setGraphicsDescriptorSetDynamic(rhi::RenderDescriptorSet* set, uint32_t set_index,
                                       const uint32_t* dynamic_offsets,
                                       uint32_t dynamic_offset_count) override {
    Note("setGraphicsDescriptorSetDynamic", set, set_index,
         Array(dynamic_offsets, dynamic_offset_count), dynamic_offset_count);
  }
  void setGraphicsRootDescriptor(rhi::RenderBufferReference buffer,
                                 uint32_t root_descriptor_index) override {
    Note("setGraphicsRootDescriptor", buffer, root_descriptor_index);
  }
  void setRaytracingPipelineLayout(const rhi::RenderPipelineLayout*) override {
    Note("setRaytracingPipelineLayout");
  }
  void setRaytracingPushConstants(uint32_t, const void*, uint32_t, uint32_t) override {
    Note("setRaytracingPushConstants");
  }
  void setRaytracingDescriptorSet(rhi::RenderDescriptorSet*, uint32_t) override {
    Note("setRaytracingDescriptorSet");
  }
  void setIndexBuffer(const rhi::RenderIndexBufferView* view) override {
    // Treats the view as an array of one, so that its contents are recorded and not its address,
    // and a null view gives "null".
    Note("setIndexBuffer", Array(view, 1));
  }
  void setVertexBuffers(uint32_t start_slot, const rhi::RenderVertexBufferView* views,
                        uint32_t view_count, const rhi::RenderInputSlot* input_slots) override {
    // Both arrays must hold `view_count` elements, since there is one input slot for each view.
    Note("setVertexBuffers", start_slot, Array(views, view_count), view_count,
         Array(input_slots, view_count));
  }
  void setViewports(const rhi::RenderViewport* viewports, uint32_t count) override {
    Note("setViewports", Array(viewports, count), count);
  }
  void setScissors(const rhi::RenderRect* rects, uint32_t count) override {
    Note("setScissors", Array(rects, count), count);
  }
  void setFramebuffer(const rhi::RenderFramebuffer* framebuffer) override {
    Note("setFramebuffer", framebuffer);
  }
  void setDepthBias(float depth_bias, float depth_bias_clamp,
                    float slope_scaled_depth_bias) override {
    Note("setDepthBias", depth_bias, depth_bias_clamp, slope_scaled_depth_bias);
  }
  void clearColor(uint32_t attachment_index, rhi::RenderColor color,
                  const rhi::RenderRect* clear_rects, uint32_t clear_rect_count) override {
    Note("clearColor", attachment_index, color, Array(clear_rects, clear_rect_count),
         clear_rect_count);
  }
  void clearDepthStencil(bool clear_depth, bool clear_stencil, float depth_value,
                         uint32_t stencil_value, const rhi::RenderRect* clear_rects,
                         uint32_t clear_rect_count) override {
    Note("clearDepthStencil", clear_depth, clear_stencil, depth_value, stencil_value,
         Array(clear_rects, clear_rect_count), clear_rect_count);
  }
  void copyBufferRegion(rhi::RenderBufferReference to, rhi::RenderBufferReference from,
                        uint64_t size) override {
    Note("copyBufferRegion", to, from, size);
  }
  void copyTextureRegion(const rhi::RenderTextureCopyLocation& to,
                         const rhi::RenderTextureCopyLocation& from, uint32_t to_x, uint32_t to_y,
                         uint32_t to_z, const rhi::RenderBox* from_box) override {
    // The two locations are recorded as whole structs, so every byte of them counts in a
    // comparison. The box may be null.
    Note("copyTextureRegion", to, from, to_x, to_y, to_z, Array(from_box, 1));
  }
  void copyBuffer(const rhi::RenderBuffer* to, const rhi::RenderBuffer* from) override {
    Note("copyBuffer", to, from);
  }
  void copyTexture(const rhi::RenderTexture* to, const rhi::RenderTexture* from) override {
    Note("copyTexture", to, from);
  }
  void resolveTexture(const rhi::RenderTexture* to, const rhi::RenderTexture* from) override {
    Note("resolveTexture", to, from);
  }
  void resolveTextureRegion(const rhi::RenderTexture* to, uint32_t to_x, uint32_t to_y,
                            const rhi::RenderTexture* from, const rhi::RenderRect* from_rect,
                            rhi::RenderResolveMode resolve_mode) override {
    Note("resolveTextureRegion", to, to_x, to_y, from, Array(from_rect, 1), resolve_mode);
  }
  void buildBottomLevelAS(const rhi::RenderAccelerationStructure*, rhi::RenderBufferReference,
                          const rhi::RenderBottomLevelASBuildInfo&) override {
    Note("buildBottomLevelAS");
  }
  void buildTopLevelAS(const rhi::RenderAccelerationStructure*, rhi::RenderBufferReference,
                       rhi::RenderBufferReference, const rhi::RenderTopLevelASBuildInfo&) override {
    Note("buildTopLevelAS");
  }
  void discardTexture(const rhi::RenderTexture* texture) override {
    Note("discardTexture", texture);
  }
  void resetQueryPool(const rhi::RenderQueryPool* pool, uint32_t first_query,
                      uint32_t query_count) override {
    Note("resetQueryPool", pool, first_query, query_count);
  }
  void writeTimestamp(const rhi::RenderQueryPool* pool, uint32_t query_index) override {
    Note("writeTimestamp", pool, query_index);
  }
  void beginOcclusionQuery(const rhi::RenderQueryPool* pool, uint32_t query_index) override {
    Note("beginOcclusionQuery", pool, query_index);
  }
  void endOcclusionQuery(const rhi::RenderQueryPool* pool, uint32_t query_index) override {
    Note("endOcclusionQuery", pool, query_index);
  }
  void setFragmentShadingRate(uint32_t width, uint32_t height) override {
    Note("setFragmentShadingRate", width, height);
  }
};

}  // namespace sarn::test
