/*
 * Turns a colour resolve into one draw over the source rectangle, recorded in the pass that
 * already renders to the source. FetchResolve first runs checks that record nothing, then readies
 * the destination and draws. An empty result leaves the resolve to the caller. StartFrame has to
 * come before a frame's first resolve: it restarts the numbering and moves the destinations
 * gathered since the last StartFrame into the storage layout, so that their resolves can find them
 * ready. Pipelines are kept per target set and attachment, input descriptor sets per source.
 */
#include "native/backend/targets/in_pass_resolves.h"

#include <algorithm>
#include <cstdio>

#include "base/log.h"
#include "native/backend/frame/cvars.h"
#include "native/backend/targets/target_shaders.h"
#include "render_interface/switches.h"

namespace sarn::native {
namespace {

// Both the destination's barriers and the source's input descriptor name this layout.
constexpr auto kGeneral = rhi::RenderTextureLayout::GENERAL;
constexpr rhi::RenderDescriptorRange kInputRange = {
    rhi::RenderDescriptorRangeType::INPUT_ATTACHMENT};
constexpr rhi::RenderDescriptorSetDesc kInputSet = {&kInputRange, 1};

// Values of sarn_native_fetch_debug.
constexpr int32_t kLastDebugTint = 3;
constexpr int32_t kDebugGreenClear = 4;

// See shaders/resolve_in_pass.frag.
struct Push {
  // A source rectangle that begins at x 64 and lands at x 0 gives -64 here, so both signs occur.
  int32_t dest_minus_source[2];
  float scale;
  uint32_t mode;
  uint32_t dest_index;
};

// The range is half open: "10:20" takes the ordinals 10 to 19, and "10" takes 10 and up because
// `end` keeps its default. Text that does not begin with a number takes none.
bool IsInDiagnosticRange(uint32_t ordinal) {
  const std::string& range = SARN_GET(sarn_native_fetch_range);
  if (range.empty()) return true;
  unsigned first = 0;
  unsigned end = UINT32_MAX;
  return std::sscanf(range.c_str(), "%u:%u", &first, &end) >= 1 && ordinal >= first &&
         ordinal < end;
}

// Debug values 1 to 3 replace the plan's mode with 2 to 4. Other values, the green clear's 4 among
// them, keep the plan's mode.
uint32_t ShaderMode(const ResolvePlan& plan) {
  const int32_t debug = SARN_GET(sarn_native_fetch_debug);
  return debug >= 1 && debug <= kLastDebugTint ? debug + 1 : plan.mode;
}

}  // namespace

InPassResolves::InPassResolves(const DeviceObjects& objects, RenderPasses& passes,
                               StorageImages& storage)
    : device_(objects.device), passes_(passes), storage_(storage) {
  if (objects.use_rect_gs || !rhi::g_colorInputAttachments) return;
  if (storage.Prepare()) {
    // The order fixes the set numbers that Draw() binds: 0 for the input attachment, 1 for the
    // storage images.
    layout_ = CreateLayout(device_, std::array{kInputSet, StorageImages::SetDesc()}, sizeof(Push),
                           rhi::RenderShaderStageFlags::PIXEL);
    vertex_shader_ = CreateShader(objects, TargetShader::kFullScreen);
    using enum TargetShader;
    // The place in the array is the attachment that the source occupies in its pass, and
    // Pipeline() indexes it that way.
    pixel_shaders_ = {
        CreateShader(objects, kResolveInPass0), CreateShader(objects, kResolveInPass1),
        CreateShader(objects, kResolveInPass2), CreateShader(objects, kResolveInPass3)};
    // One missing shader turns the whole path off, since the attachment is not known before the
    // resolve comes.
    available_ = layout_ && vertex_shader_ && std::ranges::all_of(pixel_shaders_, [](auto& shader) {
                   return shader != nullptr;
                 });
  }
  SARN_LOG_INFO("[native] in-pass colour resolves: {}", available_ ? "on" : "unavailable");
}

void InPassResolves::StartFrame(Frame& frame) {
  candidates_ = 0;
  if (IsActive(frame)) {
    for (ResolvedTexture* destination : destinations_) {
      passes_.TransitionForStorage(frame, *destination, kGeneral);
      destination->storage_ready = true;
    }
  }
  // Also emptied while inactive, so that no pointers to textures pile up or outlive their frame.
  destinations_.clear();
}

std::optional<InPassResolves::Outcome> InPassResolves::FetchResolve(Frame& frame,
                                                                    const ResolvePlan& plan) {
  const std::optional<uint32_t> attachment = SourceAttachment(frame, plan);
  if (!attachment) return std::nullopt;
  // The ordinal is used up before the range is checked, so narrowing the diagnostic range does not
  // renumber the resolves.
  Outcome outcome = {
      .attachment = *attachment, .ordinal = candidates_++, .draws_before = passes_.draws_in_pass()};
  if (!IsInDiagnosticRange(outcome.ordinal)) return std::nullopt;
  const rhi::RenderPipeline* const pipeline = Pipeline(*attachment);
  // Whatever can fail without recording is tried before the destination's barrier, which would
  // close the pass.
  if (!pipeline || !InputSet(plan.source)) return std::nullopt;

  // BeginPass() raises this counter, so a difference after the draw means that the pass was begun
  // again for the destination.
  const uint32_t passes_before = passes_.passes_begun();
  if (!PrepareDestination(frame, plan.destination)) return std::nullopt;
  if (SARN_GET(sarn_native_fetch_debug) == kDebugGreenClear) {
    frame.list.clearColor(*attachment, {.g = 1, .a = 1}, &plan.region.source, 1);
  }
  Draw(frame, plan, *pipeline);
  outcome.restarted = passes_.passes_begun() != passes_before;

  ++frame.period.resolves.in_pass;
  if (outcome.restarted) ++frame.period.resolves.in_pass_restarts;
  return outcome;
}

std::optional<uint32_t> InPassResolves::SourceAttachment(const Frame& frame,
                                                         const ResolvePlan& plan) const {
  if (!IsActive(frame) || frame.dumping || !passes_.is_open()) return std::nullopt;
  if (plan.source.IsMultisampled() || !plan.destination.storage_index) return std::nullopt;
  // With a limit of 2, a pass that has 0, 1 or 2 draws qualifies. A negative setting counts as 0
  // and admits a pass without draws only.
  if (int64_t{passes_.draws_in_pass()} > std::max(SARN_GET(sarn_native_fetch_max_draws), 0)) {
    return std::nullopt;
  }
  const std::span<RenderTarget* const> colors = passes_.bound().Colors();
  // Compares addresses, so the source must be one of the bound targets itself. Its position is the
  // attachment index for the clear, the pipeline and the outcome.
  const auto found = std::ranges::find(colors, &plan.source);
  if (found == colors.end()) return std::nullopt;
  return static_cast<uint32_t>(found - colors.begin());
}

// The pass's own pipeline description is reused so that the result fits its targets; only the
// layout and the shaders are replaced. A failure leaves a null entry, but also clears
// `available_`, so later resolves stop at IsActive().
const rhi::RenderPipeline* InPassResolves::Pipeline(uint32_t attachment) {
  const TargetSet& pass = passes_.bound();
  std::unique_ptr<rhi::RenderPipeline>& pipeline =
      pipelines_[AttachmentPipelineKey(pass, attachment)];
  if (pipeline) return pipeline.get();

  rhi::RenderGraphicsPipelineDesc desc = DescribePipelineFor(pass);
  desc.pipelineLayout = layout_.get();
  desc.vertexShader = vertex_shader_.get();
  desc.pixelShader = pixel_shaders_[attachment].get();
  pipeline = device_.createGraphicsPipeline(desc);
  if (!pipeline) {
    SARN_LOG_WARN(
        "[native] in-pass resolve pipeline failed ({} targets, source {}): resolves copy in passes",
        pass.color_count, attachment);
    available_ = false;
  }
  return pipeline.get();
}

rhi::RenderDescriptorSet* InPassResolves::InputSet(RenderTarget& source) {
  if (!source.input_set) {
    std::unique_ptr<rhi::RenderDescriptorSet> set = device_.createDescriptorSet(kInputSet);
    // An invalid set is not stored on the source, so the next resolve from it tries again.
    if (!rhi::IsValid(set.get())) return nullptr;
    set->setTexture(0, source.texture.get(), kGeneral, source.sampled.view.get());
    source.input_set = std::move(set);
  }
  return source.input_set.get();
}

// Restarts the pass when the destination has been used since StartFrame(), or is new.
bool InPassResolves::PrepareDestination(Frame& frame, ResolvedTexture& destination) {
  // Listed once however often it is resolved to, so StartFrame() records a single barrier for it.
  if (std::ranges::count(destinations_, &destination) == 0) destinations_.push_back(&destination);
  if (destination.storage_ready && destination.layout == kGeneral) return true;
  // A copy, because beginning a pass overwrites the bound set.
  const TargetSet pass = passes_.bound();
  passes_.TransitionForStorage(frame, destination, kGeneral);
  return passes_.BindTargets(frame, pass);
}

void InPassResolves::Draw(Frame& frame, const ResolvePlan& plan,
                          const rhi::RenderPipeline& pipeline) {
  const ResolveRegion& region = plan.region;
  const Push push = {
      .dest_minus_source = {region.dest_x - region.source.left, region.dest_y - region.source.top},
      .scale = plan.range_scale,
      .mode = ShaderMode(plan),
      .dest_index = *plan.destination.storage_index};
  rhi::RenderCommandList& list = frame.list;
  list.setGraphicsPipelineLayout(layout_.get());
  list.setPipeline(&pipeline);
  list.setGraphicsDescriptorSet(plan.source.input_set.get(), 0);
  list.setGraphicsDescriptorSet(storage_.set(), 1);
  list.setGraphicsPushConstants(0, &push, 0, sizeof push);
  // Each run of the shader stores one texel, however many pixels it stands for.
  passes_.ShadeCoarsely(frame, false);
  DrawOver(list, region.source, passes_.bound().color_count);
  passes_.ShadeCoarsely(frame, true);
  // The pipeline, descriptor sets and push constants of the game's draws were replaced, so the
  // next draw has to bind its own again.
  frame.bound.Forget();
}

}  // namespace sarn::native
