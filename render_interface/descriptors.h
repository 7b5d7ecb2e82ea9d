// Descriptor sets and pipeline layouts. A set's descriptors are addressed by one flat index that
// runs over all its ranges in order.
#pragma once

#include <cstdint>

#include "render_interface/raytracing.h"
#include "render_interface/resources.h"

namespace rhi {

enum class RenderDescriptorRangeType : uint32_t {
  UNKNOWN = 0,
  CONSTANT_BUFFER = 1,
  FORMATTED_BUFFER = 2,
  STORAGE_FORMATTED_BUFFER = 3,
  TEXTURE = 4,
  STORAGE_TEXTURE = 5,
  SAMPLER = 6,
  STRUCTURED_BUFFER = 7,
  STORAGE_STRUCTURED_BUFFER = 8,
  RAW_BUFFER = 9,
  STORAGE_RAW_BUFFER = 10,
  ACCELERATION_STRUCTURE = 11,
  INPUT_ATTACHMENT = 12,
  DYNAMIC_CONSTANT_BUFFER = 13,
};

struct RenderDescriptorRange {
  RenderDescriptorRangeType type = RenderDescriptorRangeType::TEXTURE;
  uint32_t count = 1;  // The upper bound, for a variable-sized range.
  uint32_t binding = 0;
  const RenderSampler* const* immutableSampler = nullptr;  // Null, or `count` samplers.
};

struct RenderDescriptorSetDesc {
  const RenderDescriptorRange* ranges = nullptr;
  uint32_t rangeCount = 0;
  // The last range is a bindless table: partly bound, and writable while the set is in use. Needs
  // the descriptorIndexing capability.
  bool variableLastRange = false;
  uint32_t variableLastRangeCount = 0;  // Descriptors allocated for it; 0 means 1.
};

// Writes that name a null or invalid resource, or an index outside the set, do nothing.
class RenderDescriptorSet : public RenderObject {
 public:
  // A size of 0 means the whole buffer.
  virtual void setBuffer(uint32_t descriptorIndex, const RenderBuffer* buffer,
                         uint64_t bufferSize = 0,
                         const RenderBufferStructuredView* structuredView = nullptr,
                         const RenderBufferFormattedView* formattedView = nullptr) = 0;
  virtual void setTexture(uint32_t descriptorIndex, const RenderTexture* texture,
                          RenderTextureLayout layout, const RenderTextureView* view = nullptr) = 0;
  virtual void setSampler(uint32_t descriptorIndex, const RenderSampler* sampler) = 0;
  virtual void setAccelerationStructure(uint32_t descriptorIndex,
                                        const RenderAccelerationStructure* structure) = 0;
};

struct RenderShaderStageFlags {
  enum : uint32_t {
    NONE = 0,
    VERTEX = 0x1,
    GEOMETRY = 0x2,
    PIXEL = 0x4,
    COMPUTE = 0x8,
    RAYGEN = 0x10,
    ANY_HIT = 0x20,
    CLOSEST_HIT = 0x40,
    MISS = 0x80,
    CALLABLE = 0x200,
  };
};

struct RenderPushConstantRange {
  uint32_t binding = 0;  // Register and space of the HLSL declaration; Vulkan needs neither.
  uint32_t set = 0;
  uint32_t offset = 0;
  uint32_t size = 4;
  uint32_t stageFlags = RenderShaderStageFlags::VERTEX | RenderShaderStageFlags::PIXEL;
};

struct RenderPipelineLayoutDesc {
  const RenderPushConstantRange* pushConstantRanges = nullptr;
  uint32_t pushConstantRangeCount = 0;
  const RenderDescriptorSetDesc* descriptorSetDescs = nullptr;  // Position is the set number.
  uint32_t descriptorSetDescCount = 0;
};

class RenderPipelineLayout : public RenderObject {};

}  // namespace rhi
