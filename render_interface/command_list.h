#pragma once

#include <cstdint>

#include "render_interface/pipeline.h"

namespace rhi {

// The stages that use a resource after a barrier. Its next barrier waits for them.
struct RenderBarrierStages {
  enum : uint32_t {
    NONE = 0,
    GRAPHICS = 0x1,
    COMPUTE = 0x2,
    COPY = 0x4,   // Copies, resolves and the host.
    PIXEL = 0x8,  // Only the pixel shader, the depth and stencil tests and colour output.
  };
};

struct RenderBufferBarrier {
  RenderBuffer* buffer = nullptr;
};

struct RenderTextureBarrier {
  RenderTexture* texture = nullptr;
  RenderTextureLayout layout = RenderTextureLayout::GENERAL;  // Of all its levels and layers.
};

struct RenderVertexBufferView {
  RenderBufferReference buffer = {};
  uint32_t size = 0;

  bool operator==(const RenderVertexBufferView&) const = default;
};

struct RenderIndexBufferView {
  RenderBufferReference buffer = {};
  uint32_t size = 0;
  RenderFormat format = RenderFormat::R16_UINT;

  bool operator==(const RenderIndexBufferView&) const = default;
};

enum class RenderResolveMode : uint32_t { AVERAGE = 2 };

enum class RenderTextureCopyType : uint32_t { UNKNOWN = 0, SUBRESOURCE = 1, PLACED_FOOTPRINT = 2 };

// One end of copyTextureRegion(): a level and layer of a texture, or texels laid out in a buffer.
struct RenderTextureCopyLocation {
  const RenderTexture* texture = nullptr;
  const RenderBuffer* buffer = nullptr;
  RenderTextureCopyType type = RenderTextureCopyType::UNKNOWN;

  uint32_t mipLevel = 0;
  uint32_t arrayIndex = 0;

  RenderFormat format = RenderFormat::UNKNOWN;
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t depth = 1;
  uint32_t rowWidth = 0;  // In texels.
  uint64_t placedOffset = 0;

  static RenderTextureCopyLocation Subresource(const RenderTexture* texture, uint32_t mipLevel = 0,
                                               uint32_t arrayIndex = 0) {
    return {.texture = texture,
            .type = RenderTextureCopyType::SUBRESOURCE,
            .mipLevel = mipLevel,
            .arrayIndex = arrayIndex};
  }

  static RenderTextureCopyLocation PlacedFootprint(const RenderBuffer* buffer, RenderFormat format,
                                                   uint32_t width, uint32_t height, uint32_t depth,
                                                   uint32_t rowWidth, uint64_t placedOffset = 0) {
    return {.buffer = buffer,
            .type = RenderTextureCopyType::PLACED_FOOTPRINT,
            .format = format,
            .width = width,
            .height = height,
            .depth = depth,
            .rowWidth = rowWidth,
            .placedOffset = placedOffset};
  }
};

// Records commands between begin() and end(), on one thread at a time.
//
// Render passes are hidden: one opens at the first draw or clear after setFramebuffer(), and closes
// at the next barrier, copy, resolve, dispatch, query reset, occlusion query boundary,
// setFramebuffer() or end(). A texture remembers its layout as barriers are recorded, so lists run
// in the order in which they were recorded. Passes on one target follow each other without a
// barrier, and a draw that reads an input attachment sees the draws before it.
//
// A command that names an invalid object does nothing, and nothing is drawn or dispatched while
// the pipeline is null or the framebuffer, a set or the index buffer is invalid.
class RenderCommandList : public RenderObject {
 public:
  virtual void begin() = 0;
  virtual void end() = 0;
  // One pipeline barrier. `stages` are RenderBarrierStages. Redundant barriers are not filtered.
  virtual void barriers(uint32_t stages, const RenderBufferBarrier* bufferBarriers,
                        uint32_t bufferBarrierCount, const RenderTextureBarrier* textureBarriers,
                        uint32_t textureBarrierCount) = 0;
  virtual void dispatch(uint32_t x, uint32_t y, uint32_t z) = 0;
  virtual void traceRays(uint32_t width, uint32_t height, uint32_t depth,
                         RenderBufferReference shaderBindingTable,
                         const RenderShaderBindingGroupsInfo& groupsInfo) = 0;
  virtual void drawInstanced(uint32_t vertexCountPerInstance, uint32_t instanceCount,
                             uint32_t startVertex, uint32_t startInstance) = 0;
  virtual void drawIndexedInstanced(uint32_t indexCountPerInstance, uint32_t instanceCount,
                                    uint32_t startIndex, int32_t baseVertex,
                                    uint32_t startInstance) = 0;
  virtual void setPipeline(const RenderPipeline* pipeline) = 0;

  // Push constants and sets go to the layout set last. A push of size 0 is the whole range.
  virtual void setComputePipelineLayout(const RenderPipelineLayout* layout) = 0;
  virtual void setComputePushConstants(uint32_t rangeIndex, const void* data, uint32_t offset = 0,
                                       uint32_t size = 0) = 0;
  virtual void setComputeDescriptorSet(RenderDescriptorSet* set, uint32_t setIndex) = 0;
  virtual void setGraphicsPipelineLayout(const RenderPipelineLayout* layout) = 0;
  virtual void setGraphicsPushConstants(uint32_t rangeIndex, const void* data, uint32_t offset = 0,
                                        uint32_t size = 0) = 0;
  virtual void setGraphicsDescriptorSet(RenderDescriptorSet* set, uint32_t setIndex) = 0;
  virtual void setGraphicsDescriptorSetDynamic(RenderDescriptorSet* set, uint32_t setIndex,
                                               const uint32_t* dynamicOffsets,
                                               uint32_t dynamicOffsetCount) = 0;
  // Vulkan has no root descriptors: records nothing.
  virtual void setGraphicsRootDescriptor(RenderBufferReference buffer,
                                         uint32_t rootDescriptorIndex) = 0;
  virtual void setRaytracingPipelineLayout(const RenderPipelineLayout* layout) = 0;
  virtual void setRaytracingPushConstants(uint32_t rangeIndex, const void* data,
                                          uint32_t offset = 0, uint32_t size = 0) = 0;
  virtual void setRaytracingDescriptorSet(RenderDescriptorSet* set, uint32_t setIndex) = 0;

  virtual void setIndexBuffer(const RenderIndexBufferView* view) = 0;
  // A view without a valid buffer leaves its slot harmlessly empty. Strides come from the pipeline.
  virtual void setVertexBuffers(uint32_t startSlot, const RenderVertexBufferView* views,
                                uint32_t viewCount,
                                const RenderInputSlot* inputSlots = nullptr) = 0;
  virtual void setViewports(const RenderViewport* viewports, uint32_t count) = 0;
  virtual void setScissors(const RenderRect* rects, uint32_t count) = 0;
  // Also puts the shading rate back to 1 x 1. Null only closes the open pass.
  virtual void setFramebuffer(const RenderFramebuffer* framebuffer) = 0;
  virtual void setDepthBias(float depthBias, float depthBiasClamp, float slopeScaledDepthBias) = 0;

  // No rectangles means the whole framebuffer. See g_clearLoadOps.
  virtual void clearColor(uint32_t attachmentIndex, RenderColor color,
                          const RenderRect* clearRects = nullptr, uint32_t clearRectCount = 0) = 0;
  virtual void clearDepthStencil(bool clearDepth, bool clearStencil, float depthValue,
                                 uint32_t stencilValue, const RenderRect* clearRects = nullptr,
                                 uint32_t clearRectCount = 0) = 0;

  virtual void copyBufferRegion(RenderBufferReference destination, RenderBufferReference source,
                                uint64_t size) = 0;
  // From a footprint, its own size is copied; from a texture, the box or else the whole level.
  // Between a buffer and a depth-stencil texture only depth is copied.
  virtual void copyTextureRegion(const RenderTextureCopyLocation& destination,
                                 const RenderTextureCopyLocation& source, uint32_t destinationX = 0,
                                 uint32_t destinationY = 0, uint32_t destinationZ = 0,
                                 const RenderBox* sourceBox = nullptr) = 0;
  virtual void copyBuffer(const RenderBuffer* destination, const RenderBuffer* source) = 0;
  // Every level of layer 0.
  virtual void copyTexture(const RenderTexture* destination, const RenderTexture* source) = 0;
  virtual void resolveTexture(const RenderTexture* destination, const RenderTexture* source) = 0;
  virtual void resolveTextureRegion(const RenderTexture* destination, uint32_t destinationX,
                                    uint32_t destinationY, const RenderTexture* source,
                                    const RenderRect* sourceRect,
                                    RenderResolveMode resolveMode = RenderResolveMode::AVERAGE) = 0;
  virtual void buildBottomLevelAS(const RenderAccelerationStructure* structure,
                                  RenderBufferReference scratch,
                                  const RenderBottomLevelASBuildInfo& buildInfo) = 0;
  virtual void buildTopLevelAS(const RenderAccelerationStructure* structure,
                               RenderBufferReference scratch, RenderBufferReference instances,
                               const RenderTopLevelASBuildInfo& buildInfo) = 0;
  virtual void discardTexture(const RenderTexture* texture) = 0;

  virtual void resetQueryPool(const RenderQueryPool* pool, uint32_t firstQuery,
                              uint32_t queryCount) = 0;
  virtual void writeTimestamp(const RenderQueryPool* pool, uint32_t queryIndex) = 0;
  // An occlusion query may span several passes.
  virtual void beginOcclusionQuery(const RenderQueryPool* pool, uint32_t queryIndex) = 0;
  virtual void endOcclusionQuery(const RenderQueryPool* pool, uint32_t queryIndex) = 0;
  // Pixels per shaded fragment. Ignored by a device without shading rates.
  virtual void setFragmentShadingRate(uint32_t width, uint32_t height) = 0;

  void barrier(uint32_t stages, RenderTexture* texture, RenderTextureLayout layout) {
    const RenderTextureBarrier one = {texture, layout};
    barriers(stages, nullptr, 0, &one, 1);
  }

  void barrier(uint32_t stages, RenderBuffer* buffer) {
    const RenderBufferBarrier one = {buffer};
    barriers(stages, &one, 1, nullptr, 0);
  }
};

}  // namespace rhi
