/*
 * Turns a draw's guest registers and targets into a host pipeline description, and such a
 * description into a device pipeline. DescribePipeline() fills the depth, stencil, rasterizer,
 * colour and vertex input parts from the request without touching the device or naming a shader
 * module. CreatePipeline() later adds what a stored value cannot hold: the layout, the shaders and
 * the pointers to the element, slot and constant arrays. State that DescribePipeline() reads from
 * a request must also go into PipelineKey(), or two different pipelines would share one key.
 */
#include "native/backend/pipelines/pipeline_description.h"

#include <bit>
#include <bitset>

#include "base/environment.h"
#include "native/xenos/primitives.h"

namespace sarn::native {
namespace {

using rhi::RenderBlendFactor;
using rhi::RenderBlendOp;
using State = rhi::RenderGraphicsPipelineDesc;

// Bits 5 and 6.
constexpr uint32_t kLightVolumeStencilBits = 0x60;
constexpr uint8_t kWriteRgb = 0x7;
constexpr uint32_t kFillerSemanticIndex = 31;
constexpr uint32_t kFlagsConstant = 0;
constexpr uint32_t kPixelScaleConstant = 1;

// The guest numbers comparisons and stencil operations in the host's order, but from 0.
template <typename Enum>
Enum FromGuest(uint32_t value) {
  // Guest 0 becomes host 1 and guest 7 becomes 8. Nothing checks the range, so pass only register
  // fields whose values the host enum covers.
  return static_cast<Enum>(value + 1);
}

RenderBlendFactor BlendFactor(uint32_t guest) {
  using enum RenderBlendFactor;
  // Indexed by the guest's code: 6 gives SRC_ALPHA, for instance. Codes 2 and 3 only fill the gap
  // before 4, codes 14 and 15 share the factors of 12 and 13, and a code above 16 falls back to
  // ONE. The order of the entries is the mapping, so none may be dropped.
  constexpr RenderBlendFactor kFactors[] = {ZERO,
                                            ONE,
                                            ONE,
                                            ONE,
                                            SRC_COLOR,
                                            ONE_MINUS_SRC_COLOR,
                                            SRC_ALPHA,
                                            ONE_MINUS_SRC_ALPHA,
                                            DST_COLOR,
                                            ONE_MINUS_DST_COLOR,
                                            DST_ALPHA,
                                            ONE_MINUS_DST_ALPHA,
                                            CONSTANT_COLOR,
                                            ONE_MINUS_CONSTANT_COLOR,
                                            CONSTANT_COLOR,
                                            ONE_MINUS_CONSTANT_COLOR,
                                            SRC_ALPHA_SATURATE};
  return guest < std::size(kFactors) ? kFactors[guest] : ONE;
}

RenderBlendOp BlendOp(uint32_t guest) {
  using enum RenderBlendOp;
  // Also indexed by the guest's code, so 4 gives REVERSE_SUBTRACT; a code above 4 falls back to
  // ADD.
  constexpr RenderBlendOp kOps[] = {ADD, SUBTRACT, MIN, MAX, REVERSE_SUBTRACT};
  return guest < std::size(kOps) ? kOps[guest] : ADD;
}

rhi::RenderBlendDesc Blend(xenos_regs::BlendControl control) {
  rhi::RenderBlendDesc blend = {.srcBlend = BlendFactor(control.ColorSource()),
                                .dstBlend = BlendFactor(control.ColorDest()),
                                .blendOp = BlendOp(control.ColorOp()),
                                .srcBlendAlpha = BlendFactor(control.AlphaSource()),
                                .dstBlendAlpha = BlendFactor(control.AlphaDest()),
                                .blendOpAlpha = BlendOp(control.AlphaOp())};
  const rhi::RenderBlendDesc plain_write;
  // Compares the whole struct with a default one. That works only while the enable flag and the
  // write mask of `blend` still have their defaults, so the caller sets the mask afterwards.
  blend.blendEnabled = blend != plain_write;
  return blend;
}

rhi::RenderStencilFace StencilFace(xenos_regs::StencilFace face) {
  return {.passOp = FromGuest<rhi::RenderStencilOp>(face.DepthPassOp()),
          .failOp = FromGuest<rhi::RenderStencilOp>(face.FailOp()),
          .depthFailOp = FromGuest<rhi::RenderStencilOp>(face.DepthFailOp()),
          .function = FromGuest<rhi::RenderComparisonFunction>(face.Function())};
}

bool IsRectList(const PipelineRequest& request) { return request.primitive == kRectList; }

bool HasDepthTarget(const PipelineRequest& request) {
  return request.targets.depth_format != rhi::RenderFormat::UNKNOWN;
}

bool DrawsInto16x16(const PipelineRequest& request) {
  return request.targets.color_count != 0 &&
         request.targets.color_formats[0] == rhi::RenderFormat::R16G16_SNORM;
}

void DescribeDepth(State& state, const PipelineRequest& request, PipelineOverrides overrides) {
  const xenos_regs::DepthControl control = request.registers.DepthStencil();
  // Without a depth target the test, the writes and the dynamic bias are all off, whatever the
  // registers say.
  const bool has_depth = HasDepthTarget(request);
  state.depthFunction = PassesDepthAlways(request.diag_mode)
                            ? rhi::RenderComparisonFunction::ALWAYS
                            : FromGuest<rhi::RenderComparisonFunction>(control.DepthFunction());
  state.depthEnabled =
      has_depth && control.DepthEnable() && !(overrides.no_depth_16_16 && DrawsInto16x16(request));
  state.depthWriteEnabled = has_depth && control.DepthWrite();
  state.dynamicDepthBiasEnabled = has_depth;
  state.depthTargetFormat = request.targets.depth_format;
}

// A light volume marks its pixels in two stencil bits, but the game lets it write all eight.
bool MarksLightVolume(const PipelineRequest& request) {
  const xenos_regs::StencilRefMask masks = request.registers.Stencil();
  const bool has_pixel_stage = request.pixel.shader || IsFlat(request.diag_mode);
  // Holds for a draw without a pixel stage whose reference and read mask stay inside the two bits.
  // Reference 0x20 with read mask 0x60 passes; reference 0x21 does not, as bit 0 lies outside. A
  // flat diagnostic draw counts as having a pixel stage.
  return !has_pixel_stage && masks.WriteMask() == 0xFF && masks.Reference() != 0 &&
         ((masks.Reference() | masks.ReadMask()) & ~kLightVolumeStencilBits) == 0;
}

void DescribeStencil(State& state, const PipelineRequest& request, PipelineOptions options,
                     PipelineOverrides overrides) {
  const xenos_regs::DepthControl control = request.registers.DepthStencil();
  state.stencilEnabled =
      HasDepthTarget(request) && control.StencilEnable() && !overrides.no_stencil;
  if (!state.stencilEnabled) {
    // Fixed masks, with the reference and faces left at their defaults, keep unused register
    // values out of the description, so they cannot make two equal pipelines differ.
    state.stencilReadMask = state.stencilWriteMask = UINT32_MAX;
    return;
  }
  const xenos_regs::StencilRefMask masks = request.registers.Stencil();
  state.stencilReference = masks.Reference();
  state.stencilReadMask = masks.ReadMask();
  // Narrowing the mask from 0xFF to 0x60 leaves the other six stencil bits of each pixel as they
  // were.
  state.stencilWriteMask = options.lightvol_keep && MarksLightVolume(request)
                               ? kLightVolumeStencilBits
                               : masks.WriteMask();
  // The host state always has two faces, so a one-sided draw gets the front state on both. Rect
  // lists count as one-sided even if the register enables a back face.
  const bool two_sided = control.BackFaceStencilEnable() && !IsRectList(request);
  state.stencilFrontFace = StencilFace(control.Front());
  state.stencilBackFace = StencilFace(two_sided ? control.Back() : control.Front());
}

void DescribeRasterizer(State& state, const PipelineRequest& request, PipelineOverrides overrides) {
  const xenos_regs::ModeControl mode = request.registers.Mode();
  // Exactly one of the two cull bits must be set. If both or neither are, cullMode keeps its
  // default, as it does for rect lists and the no-cull diagnostic mode.
  const bool culls = mode.CullFront() != mode.CullBack() && !IsRectList(request) &&
                     request.diag_mode != DiagMode::kNoCull &&
                     !(overrides.no_cull_16_16 && DrawsInto16x16(request));
  if (culls) {
    state.cullMode = mode.CullFront() ? rhi::RenderCullMode::FRONT : rhi::RenderCullMode::BACK;
  }
  state.frontFace = mode.FrontIsClockwise() ? rhi::RenderFrontFace::CLOCKWISE
                                            : rhi::RenderFrontFace::COUNTER_CLOCKWISE;
  state.primitiveTopology = request.topology;

  const PipelineTargets& targets = request.targets;
  // Code 0 gives 1 sample, 1 gives 2 and 2 gives 4; another code falls back to 1.
  state.multisampling.sampleCount = targets.msaa_code == 2 ? 4 : targets.msaa_code == 1 ? 2 : 1;
  // Coverage from alpha needs several samples to spread over and a colour output to take the alpha
  // from, so the register bit alone is not enough.
  state.alphaToCoverageEnabled = state.multisampling.sampleCount > 1 && !targets.colorless &&
                                 targets.color_count != 0 &&
                                 request.registers.Alpha().AlphaToCoverage();
}

void DescribeColorTargets(State& state, const PipelineRequest& request) {
  // Entries beyond the count are stored and compared too.
  for (rhi::RenderBlendDesc& blend : state.renderTargetBlend) {
    blend = {false, {}, {}, {}, {}, {}, {}};
  }
  const PipelineTargets& targets = request.targets;
  state.renderTargetCount = targets.color_count;
  for (uint32_t i = 0; i < targets.color_count; ++i) {
    state.renderTargetFormat[i] = targets.color_formats[i];
    rhi::RenderBlendDesc& blend = state.renderTargetBlend[i];
    blend = Blend(request.registers.Blend(i));
    // A colorless draw keeps its targets and their formats but writes to none of them.
    blend.writeMask = targets.colorless ? 0 : request.registers.WriteMask().Target(i);
    if (IsFlat(request.diag_mode)) {
      blend.blendEnabled = false;
      // The flat colour goes to the first target's red, green and blue. Its alpha and the other
      // targets keep their contents.
      blend.writeMask = i == 0 ? kWriteRgb : 0;
    }
  }
}

// Gives each input location a source, so that a shader may declare an input the draw's layout does
// not feed. If the layout feeds 0 and 3, the other locations get filler elements. These read the
// zero binding, whose stride of 0 gives every vertex the same data.
void DescribeVertexInput(PipelineDescription& description,
                         const vertex_layout::HostLayout& layout) {
  std::bitset<vertex_layout::kInputLocations> fed;
  for (const rhi::RenderInputElement& element : layout.Elements()) {
    // The name is copied into a string because the description may outlive the layout's own
    // pointer.
    description.elements.push_back({element.semanticName, element});
    fed[element.location] = true;
  }
  for (uint32_t location = 0; location < vertex_layout::kInputLocations; ++location) {
    if (fed[location]) continue;
    description.elements.push_back({"TEXCOORD",
                                    {.semanticIndex = kFillerSemanticIndex,
                                     .location = location,
                                     .format = rhi::RenderFormat::R32G32B32A32_FLOAT,
                                     .slotIndex = kZeroVertexBinding}});
  }
  for (uint32_t stream = 0; stream < layout.streams.size(); ++stream) {
    if (!layout.streams[stream].used()) continue;
    // A slot keeps its stream's number, so skipping an unused stream does not renumber those after
    // it.
    description.slots.push_back({stream, layout.streams[stream].host_stride});
  }
  description.slots.push_back({kZeroVertexBinding, 0});
}

}  // namespace

PipelineOverrides PipelineOverrides::FromEnvironment() {
  return {.no_depth_16_16 = EnvironmentHas("SARN_NATIVE_NO_DEPTH_16_16"),
          .no_stencil = EnvironmentHas("SARN_NATIVE_NO_STENCIL"),
          .no_cull_16_16 = EnvironmentHas("SARN_NATIVE_NO_CULL_16_16")};
}

PipelineDescription DescribePipeline(const PipelineRequest& request, PipelineOptions options,
                                     PipelineOverrides overrides, bool use_rect_gs) {
  PipelineDescription description = {.rect_list_shader = use_rect_gs && IsRectList(request),
                                     .flags = request.flags};
  // Clamping and clipping exclude each other: depth outside the range is either clamped or cut
  // off.
  description.state.depthClipEnabled = !options.depth_clamp;
  DescribeDepth(description.state, request, overrides);
  DescribeStencil(description.state, request, options, overrides);
  DescribeRasterizer(description.state, request, overrides);
  DescribeColorTargets(description.state, request);
  DescribeVertexInput(description, request.layout);
  return description;
}

std::unique_ptr<rhi::RenderPipeline> CreatePipeline(const PipelineContext& context,
                                                    const PipelineDescription& description,
                                                    const rhi::RenderShader* vertex,
                                                    const rhi::RenderShader* pixel) {
  // A null pixel shader is allowed and gives a pipeline without a pixel stage, but one that the
  // device rejected fails the job. The vertex shader is required.
  if (!rhi::IsValid(vertex) || (pixel && !pixel->isValid())) return nullptr;
  if (description.rect_list_shader && !rhi::IsValid(context.rectlist_gs)) return nullptr;

  std::vector<rhi::RenderInputElement> elements;
  for (const PipelineDescription::Element& element : description.elements) {
    // Points each copied element at the string in `description`, which therefore has to live until
    // the device call returns.
    elements.emplace_back(element.input).semanticName = element.semantic_name.c_str();
  }
  const rhi::RenderSpecConstant constants[] = {
      {kFlagsConstant, description.flags},
      {kPixelScaleConstant, std::bit_cast<uint32_t>(context.pixel_scale_inv)}};

  // Works on a copy, as the pointers set below lead to locals that end with this call.
  State state = description.state;
  state.pipelineLayout = context.layout;
  state.vertexShader = vertex;
  state.geometryShader = description.rect_list_shader ? context.rectlist_gs : nullptr;
  state.pixelShader = pixel;
  state.inputElements = elements.data();
  state.inputElementCount = static_cast<uint32_t>(elements.size());
  state.inputSlots = description.slots.data();
  state.inputSlotCount = static_cast<uint32_t>(description.slots.size());
  state.specConstants = constants;
  // The scale is passed only for a scaled target. It must stay last in the array, since a count of
  // 1 cuts it off.
  state.specConstantCount = description.flags & kPipelineScaledTarget ? 2 : 1;
  return context.device->createGraphicsPipeline(state);
}

}  // namespace sarn::native
