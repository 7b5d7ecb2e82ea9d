// Pipeline descriptions. They and the arrays they point to need to live only for the create call,
// which may run on several threads at once. State that is disabled may hold any value; an unknown
// enumerator in enabled state is refused.
#pragma once

#include <cstdint>
#include <string>

#include "render_interface/descriptors.h"

namespace rhi {

// The two strips have primitive restart on.
enum class RenderPrimitiveTopology : uint32_t {
  UNKNOWN = 0,
  POINT_LIST = 1,
  LINE_LIST = 2,
  LINE_STRIP = 3,
  TRIANGLE_LIST = 4,
  TRIANGLE_STRIP = 5,
  TRIANGLE_FAN = 6,
};

enum class RenderCullMode : uint32_t {
  UNKNOWN = 0,
  NONE = 1,
  FRONT = 2,
  BACK = 3,
};

enum class RenderFrontFace : uint32_t {
  UNKNOWN = 0,
  CLOCKWISE = 1,
  COUNTER_CLOCKWISE = 2,
};

enum class RenderStencilOp : uint32_t {
  UNKNOWN = 0,
  KEEP = 1,
  ZERO = 2,
  REPLACE = 3,
  INCREMENT_AND_CLAMP = 4,
  DECREMENT_AND_CLAMP = 5,
  INVERT = 6,
  INCREMENT_AND_WRAP = 7,
  DECREMENT_AND_WRAP = 8,
};

enum class RenderBlendFactor : uint32_t {
  UNKNOWN = 0,
  ZERO = 1,
  ONE = 2,
  SRC_COLOR = 3,
  ONE_MINUS_SRC_COLOR = 4,
  SRC_ALPHA = 5,
  ONE_MINUS_SRC_ALPHA = 6,
  DST_ALPHA = 7,
  ONE_MINUS_DST_ALPHA = 8,
  DST_COLOR = 9,
  ONE_MINUS_DST_COLOR = 10,
  SRC_ALPHA_SATURATE = 11,
  CONSTANT_COLOR = 12,
  ONE_MINUS_CONSTANT_COLOR = 13,
  SRC1_COLOR = 14,
  ONE_MINUS_SRC1_COLOR = 15,
  SRC1_ALPHA = 16,
  ONE_MINUS_SRC1_ALPHA = 17,
};

enum class RenderBlendOp : uint32_t {
  UNKNOWN = 0,
  ADD = 1,
  SUBTRACT = 2,
  REVERSE_SUBTRACT = 3,
  MIN = 4,
  MAX = 5,
};

enum class RenderLogicOp : uint32_t {
  UNKNOWN = 0,
  CLEAR = 1,
  SET = 2,
  COPY = 3,
  COPY_INVERTED = 4,
  NO_OP = 5,
  INVERT = 6,
  AND = 7,
  NAND = 8,
  OR = 9,
  NOR = 10,
  XOR = 11,
  EQUIVALENT = 12,
  AND_REVERSE = 13,
  AND_INVERTED = 14,
  OR_REVERSE = 15,
  OR_INVERTED = 16,
};

enum class RenderInputRate : uint32_t {
  UNKNOWN = 0,
  PER_VERTEX = 1,
  PER_INSTANCE = 2,
};

struct RenderStencilFace {
  RenderStencilOp passOp = RenderStencilOp::KEEP;
  RenderStencilOp failOp = RenderStencilOp::KEEP;
  RenderStencilOp depthFailOp = RenderStencilOp::KEEP;
  RenderComparisonFunction function = RenderComparisonFunction::ALWAYS;

  bool operator==(const RenderStencilFace&) const = default;
};

struct RenderBlendDesc {
  bool blendEnabled = false;
  RenderBlendFactor srcBlend = RenderBlendFactor::ONE;
  RenderBlendFactor dstBlend = RenderBlendFactor::ZERO;
  RenderBlendOp blendOp = RenderBlendOp::ADD;
  RenderBlendFactor srcBlendAlpha = RenderBlendFactor::ONE;
  RenderBlendFactor dstBlendAlpha = RenderBlendFactor::ZERO;
  RenderBlendOp blendOpAlpha = RenderBlendOp::ADD;
  uint8_t writeMask = 0xF;  // Bits 0 to 3: red, green, blue, alpha.

  bool operator==(const RenderBlendDesc&) const = default;
};

struct RenderInputSlot {
  uint32_t index = 0;
  uint32_t stride = 0;
  RenderInputRate rate = RenderInputRate::PER_VERTEX;
};

struct RenderInputElement {
  const char* semanticName = "";  // Vulkan matches by location and reads neither semantic field.
  uint32_t semanticIndex = 0;
  uint32_t location = 0;
  RenderFormat format = RenderFormat::R32G32B32A32_FLOAT;
  uint32_t slotIndex = 0;
  uint32_t offset = 0;
};

struct RenderSpecConstant {
  uint32_t index = 0;
  uint32_t value = 0;
};

struct RenderComputePipelineDesc {
  const RenderPipelineLayout* pipelineLayout = nullptr;
  const RenderShader* computeShader = nullptr;
  const RenderSpecConstant* specConstants = nullptr;
  uint32_t specConstantCount = 0;
};

// The pipeline draws into any framebuffer with the same formats and sample count. It has one
// viewport and one scissor per render target (one when there is only depth), all set on the
// command list. A device with fewer viewports leaves out the last.
struct RenderGraphicsPipelineDesc {
  const RenderPipelineLayout* pipelineLayout = nullptr;
  const RenderShader* vertexShader = nullptr;
  const RenderShader* geometryShader = nullptr;
  const RenderShader* pixelShader = nullptr;
  RenderComparisonFunction depthFunction = RenderComparisonFunction::LESS;
  bool depthClipEnabled = true;  // False clamps depth instead, where the device can.
  int32_t depthBias = 0;
  float depthBiasClamp = 0;
  float slopeScaledDepthBias = 0;
  bool dynamicDepthBiasEnabled = false;  // The bias comes from setDepthBias().
  bool depthEnabled = false;
  bool depthWriteEnabled = false;
  bool stencilEnabled = false;
  uint32_t stencilReadMask = 0xFF;
  uint32_t stencilWriteMask = 0xFF;
  uint32_t stencilReference = 0;
  RenderStencilFace stencilFrontFace = {};
  RenderStencilFace stencilBackFace = {};
  RenderMultisampling multisampling = {};
  bool alphaToCoverageEnabled = false;
  RenderPrimitiveTopology primitiveTopology = RenderPrimitiveTopology::TRIANGLE_LIST;
  RenderCullMode cullMode = RenderCullMode::NONE;
  RenderFrontFace frontFace = RenderFrontFace::CLOCKWISE;
  RenderFormat renderTargetFormat[kMaxRenderTargets] = {};
  RenderBlendDesc renderTargetBlend[kMaxRenderTargets] = {};
  uint32_t renderTargetCount = 0;
  bool logicOpEnabled = false;
  RenderLogicOp logicOp = RenderLogicOp::NO_OP;
  RenderFormat depthTargetFormat = RenderFormat::UNKNOWN;  // UNKNOWN: no depth attachment.
  const RenderInputSlot* inputSlots = nullptr;
  uint32_t inputSlotCount = 0;
  const RenderInputElement* inputElements = nullptr;
  uint32_t inputElementCount = 0;
  const RenderSpecConstant* specConstants = nullptr;  // Shared by all stages.
  uint32_t specConstantCount = 0;
};

class RenderPipeline : public RenderObject {
 public:
  virtual void setName(const std::string& name) = 0;
  virtual RenderPipelineProgram getProgram(const std::string& name) const = 0;
};

}  // namespace rhi
