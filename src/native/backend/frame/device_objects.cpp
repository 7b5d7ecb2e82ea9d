/*
 * Builds the objects that the whole renderer shares on one device: the descriptor sets, the
 * pipeline layout, the null textures, a buffer of zeros and the built-in shaders.
 * DeviceObjects::Create() checks the device first and then runs the helpers in order of
 * dependence, giving null if one fails. Afterwards, BindGlobalSets() puts the shared sets on a
 * command list, and FullScreenPipelineDesc() starts the description of a pipeline that uses the
 * shared layout and vertex shader.
 */
#include "native/backend/frame/device_objects.h"

#include <algorithm>
#include <cmath>

#include "base/log.h"
#include "native/backend/frame/cvars.h"
#include "native/packet/native_mode.h"

namespace sarn::native {
namespace {

using enum rhi::RenderDescriptorRangeType;

constexpr uint32_t kBlitVert[] = {
#include "spirv/blit.vert.inc"
};
constexpr uint32_t kDiagFlatFrag[] = {
#include "spirv/diag_flat.frag.inc"
};
constexpr uint32_t kDiagFlatOneFrag[] = {
#include "spirv/diag_flat_one.frag.inc"
};
constexpr uint32_t kRectlistGeom[] = {
#include "spirv/rectlist.geom.inc"
};

// The set descriptions below hold pointers to these ranges, and TextureSetDesc() and
// ConstantSetDesc() return such descriptions by value. The ranges must therefore stay at namespace
// scope; as locals they would leave the pointers dangling.
constexpr rhi::RenderDescriptorRange kTextureRange = {TEXTURE, kTextureDescriptors};
constexpr rhi::RenderDescriptorRange kSamplerRange = {SAMPLER, kSamplerDescriptors};
constexpr rhi::RenderDescriptorRange kConstantRanges[] = {{DYNAMIC_CONSTANT_BUFFER, 1, 0},
                                                          {DYNAMIC_CONSTANT_BUFFER, 1, 1},
                                                          {DYNAMIC_CONSTANT_BUFFER, 1, 2}};
constexpr rhi::RenderDescriptorSetDesc kSamplerSet = {&kSamplerRange, 1, true, kSamplerDescriptors};

// The texture array is bound once for each dimension that guest shaders declare it with.
constexpr uint32_t kTextureSets = 3;
// Samplers come right after texture sets 0 to 2. This index must match the place of kSamplerSet in
// the array in CreateSetsAndLayout().
constexpr uint32_t kSamplerSetIndex = 3;
// The texture sets, the sampler set and the constants, which phone shaders read from a set.
constexpr uint32_t kLayoutSets = kTextureSets + 2;

// The position, 16 texture coordinates and 2 colours. Vulkan promises only 64.
constexpr uint32_t kRectGsInputComponents = 4 * (1 + 16 + 2);

float RenderScale() {
  const double setting = SARN_GET(sarn_native_render_scale);
  // NaN needs its own case because std::clamp() would let it through: its comparisons with NaN are
  // all false. Other values are bounded, so 0.3 gives 0.5 and 2 gives 1.
  const float scale =
      std::isnan(setting) ? 1.0f : static_cast<float>(std::clamp(setting, 0.5, 1.0));
  if (scale != 1) SARN_LOG_INFO("[native] render scale {:.3f} (full-width targets)", scale);
  return scale;
}

// The limit works out at 4 * 19 = 76 components, above the 64 that Vulkan promises, so support for
// geometry shaders alone is not enough.
bool WantsRectGs(const rhi::RenderDeviceCapabilities& capabilities) {
  const bool wanted = SARN_GET(sarn_native_rect_gs) && capabilities.geometryShader &&
                      capabilities.maxGeometryInputComponents >= kRectGsInputComponents;
  if (!wanted) SARN_LOG_INFO("[native] no geometry shaders: rect lists expanded on the CPU");
  return wanted;
}

// Runs before any object is made. The layout needs 3 + 2 = 5 sets, so a device that offers just
// the promised four is refused.
bool HasRequiredFeatures(const rhi::RenderDeviceCapabilities& capabilities) {
  if (!capabilities.descriptorIndexing || !capabilities.bufferDeviceAddress) {
    SARN_LOG_ERROR("[native] the device lacks {}", capabilities.descriptorIndexing
                                                       ? "buffer device addresses"
                                                       : "descriptor indexing");
    return false;
  }
  // Vulkan promises only four.
  if (capabilities.maxBoundDescriptorSets < kLayoutSets) {
    SARN_LOG_ERROR(
        "[native] the device binds {} descriptor sets (maxBoundDescriptorSets), fewer "
        "than the {} of the pipeline layout",
        capabilities.maxBoundDescriptorSets, kLayoutSets);
    return false;
  }
  return true;
}

bool CreateSetsAndLayout(DeviceObjects& objects) {
  // The position in this array is the set number that shaders use: textures at 0 to 2, samplers at
  // 3, constants at 4. The three texture entries must be alike, since a single texture_set is
  // bound to all of them.
  const rhi::RenderDescriptorSetDesc sets[] = {TextureSetDesc(), TextureSetDesc(), TextureSetDesc(),
                                               kSamplerSet, ConstantSetDesc()};
  static_assert(sizeof sets / sizeof sets[0] == kLayoutSets);
  const rhi::RenderPushConstantRange push_constants = {.set = kConstantSet,
                                                       .size = sizeof(PushConstants)};
  objects.texture_set = objects.device.createDescriptorSet(TextureSetDesc());
  objects.sampler_set = objects.device.createDescriptorSet(kSamplerSet);
  objects.pipeline_layout =
      objects.device.createPipelineLayout({&push_constants, 1, sets, std::size(sets)});
  return rhi::IsValid(objects.texture_set.get()) && rhi::IsValid(objects.sampler_set.get()) &&
         rhi::IsValid(objects.pipeline_layout.get());
}

bool CreateZeroBuffer(DeviceObjects& objects) {
  std::optional<MappedBuffer> zeros =
      MappedBuffer::Create(objects.device, kZeroBufferBytes, rhi::RenderBufferFlags::VERTEX);
  if (!zeros) return false;
  // Cleared through the mapping before the buffer is handed over, so no draw can see its earlier
  // contents.
  std::fill_n(zeros->data, kZeroBufferBytes, 0);
  objects.zero_vertex_buffer = std::move(*zeros);
  return true;
}

bool CreateShaders(DeviceObjects& objects) {
  objects.blit_vs = objects.CreateShader(kBlitVert);
  // A pixel shader may read the primitive index only on a device with geometry shaders.
  objects.diag_flat_ps = objects.CreateShader(objects.device.getCapabilities().geometryShader
                                                  ? std::span<const uint32_t>(kDiagFlatFrag)
                                                  : std::span<const uint32_t>(kDiagFlatOneFrag));
  objects.use_rect_gs = WantsRectGs(objects.device.getCapabilities());
  if (objects.use_rect_gs) objects.rectlist_gs = objects.CreateShader(kRectlistGeom);
  // A missing geometry shader counts as a failure only if use_rect_gs is set; otherwise
  // rectlist_gs stays null.
  return objects.blit_vs && objects.diag_flat_ps && (objects.rectlist_gs || !objects.use_rect_gs);
}

}  // namespace

rhi::RenderDescriptorSetDesc TextureSetDesc() {
  return {&kTextureRange, 1, true, kTextureDescriptors};
}

rhi::RenderDescriptorSetDesc ConstantSetDesc() {
  return {kConstantRanges, std::size(kConstantRanges)};
}

std::unique_ptr<DeviceObjects> DeviceObjects::Create(rhi::RenderDevice& device) {
  std::unique_ptr<DeviceObjects> objects(
      new DeviceObjects{.device = device, .render_scale = RenderScale(), .native_on = ModeIsOn()});
  // The && chain stops at the first failure, and its order matters: null_textures.Create() needs
  // the texture_set that CreateSetsAndLayout() makes. What was built up to a failure is released
  // with `objects`.
  const bool usable = HasRequiredFeatures(device.getCapabilities()) &&
                      CreateSetsAndLayout(*objects) &&
                      objects->null_textures.Create(device, *objects->texture_set) &&
                      CreateZeroBuffer(*objects) && CreateShaders(*objects);
  return usable ? std::move(objects) : nullptr;
}

// The layout goes first because sets are bound against it. The constant set is not bound here.
// BoundState calls this once and again after Forget().
void DeviceObjects::BindGlobalSets(rhi::RenderCommandList& list) const {
  list.setGraphicsPipelineLayout(pipeline_layout.get());
  for (uint32_t set = 0; set < kTextureSets; ++set) {
    list.setGraphicsDescriptorSet(texture_set.get(), set);
  }
  list.setGraphicsDescriptorSet(sampler_set.get(), kSamplerSetIndex);
}

std::unique_ptr<rhi::RenderShader> DeviceObjects::CreateShader(
    std::span<const uint32_t> spirv) const {
  // The size is in bytes, not in the 32-bit words that the span counts.
  std::unique_ptr<rhi::RenderShader> shader = device.createShader(spirv.data(), spirv.size_bytes());
  return rhi::IsValid(shader.get()) ? std::move(shader) : nullptr;
}

// The description holds plain pointers, so this object and `pixel_shader` must outlive its use.
// Other state keeps its defaults for the caller to fill in.
rhi::RenderGraphicsPipelineDesc DeviceObjects::FullScreenPipelineDesc(
    const rhi::RenderShader* pixel_shader, rhi::RenderFormat format) const {
  rhi::RenderGraphicsPipelineDesc desc;
  desc.pipelineLayout = pipeline_layout.get();
  desc.vertexShader = blit_vs.get();
  desc.pixelShader = pixel_shader;
  desc.renderTargetFormat[0] = format;
  desc.renderTargetCount = 1;
  return desc;
}

}  // namespace sarn::native
