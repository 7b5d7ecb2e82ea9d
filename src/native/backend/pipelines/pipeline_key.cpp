/*
 * Reduces a draw's pipeline state to the 64-bit key under which the cache and the warm-up records
 * know it. PipelineKey() copies the state into a block and hashes its raw bytes, with the options
 * and the vertex layout folded in through the seed. Equal keys are taken for equal pipelines
 * without a further comparison on a cache hit.
 */
#include "native/backend/pipelines/pipeline_key.h"

#include <xxhash.h>

#include <type_traits>

#include "native/backend/frame/cvars.h"

namespace sarn::native {
namespace {

constexpr uint64_t kTilesVariantMark = 1ull << 62;

// A field added here needs a value in PipelineKey(), or it stays zero and tells nothing apart.
struct KeyBlock {
  uint64_t vertex_hash;
  uint64_t pixel_hash;
  uint32_t topology_and_primitive;
  uint32_t color_count;
  uint32_t flags;
  uint32_t msaa_code;
  DiagMode diag_mode;
  uint32_t colorless;
  std::array<rhi::RenderFormat, xenos_regs::kColorTargets> color_formats;
  rhi::RenderFormat depth_format;
  uint32_t depth_control;
  std::array<uint32_t, xenos_regs::kColorTargets> blend_control;
  uint32_t color_mask;
  uint32_t stencil;
  uint32_t stencil_back;
  uint32_t mode_control;
  uint32_t alpha_to_coverage;
  // The pipeline that stands in while the shader compiles must not be taken for the real one.
  uint32_t pixel_shader_missing;
};
// Padding bytes could differ between equal blocks and split their keys, so the type must have
// none.
static_assert(sizeof(KeyBlock) == 104 && std::has_unique_object_representations_v<KeyBlock>);

}  // namespace

PipelineOptions PipelineOptions::FromCvars() {
  return {SARN_GET(sarn_native_depth_clamp), SARN_GET(sarn_native_lightvol_keep)};
}

uint64_t PipelineKey(const PipelineRequest& request, PipelineOptions options) {
  const xenos_regs::RegisterImage& registers = request.registers;
  const PipelineTargets& targets = request.targets;
  KeyBlock block = {
      .vertex_hash = request.vertex.hash,
      .pixel_hash = request.pixel.hash ^ (request.pixel.tiles_variant ? kTilesVariantMark : 0),
      .topology_and_primitive = static_cast<uint32_t>(request.topology) | request.primitive << 8,
      .color_count = targets.color_count,
      .flags = request.flags,
      .msaa_code = targets.msaa_code,
      .diag_mode = request.diag_mode,
      .colorless = targets.colorless,
      .depth_format = targets.depth_format,
      .depth_control = registers.DepthStencil().word,
      .color_mask = targets.colorless ? 0 : registers.WriteMask().word,
      .stencil = registers.Stencil().word,
      .stencil_back = registers.Word(xenos_regs::kStencilRefMaskBack),
      .mode_control = registers.Mode().word,
      .alpha_to_coverage = registers.Alpha().AlphaToCoverage(),
      .pixel_shader_missing = request.pixel.Missing() && !IsFlat(request.diag_mode),
  };
  for (uint32_t i = 0; i < xenos_regs::kColorTargets; ++i) {
    // Formats past the count stay zero, as leftovers there would give equal draws different keys.
    if (i < targets.color_count) block.color_formats[i] = targets.color_formats[i];
    block.blend_control[i] = registers.Blend(i).word;
  }
  // One bit for each option: both on gives 3.
  const uint32_t option_word = (options.depth_clamp ? 1 : 0) | (options.lightvol_keep ? 2 : 0);
  const uint64_t seed =
      XXH3_64bits_withSeed(&option_word, sizeof option_word, request.layout.layout_key);
  return XXH3_64bits_withSeed(&block, sizeof block, seed);
}

}  // namespace sarn::native
