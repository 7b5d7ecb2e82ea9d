/*
 * Carries out a planned resolve by one of several routes. Copy() first tries to stay inside the
 * open pass; failing that, depth is drawn in a pass of its own, a multisample destination is
 * written by the device's resolve, and other colour goes to a compute shader or, if that declines,
 * to a draw. WriteDepthPack() is a separate step after a depth copy and packs depth and stencil
 * into a second texture.
 */
#include "native/backend/targets/resolve_copier.h"

#include <fmt/core.h>

#include "native/backend/frame/cvars.h"
#include "native/backend/targets/transfers.h"

namespace sarn::native {
namespace {

using Layout = rhi::RenderTextureLayout;

// A threshold below 1 turns this off. The area is in guest pixels: 921600 skips copies of 1280x720
// and larger.
bool IsSkippedForBenchmark(const ResolveRegion& region) {
  const int32_t threshold = SARN_GET(sarn_native_skip_resolves);
  return threshold >= 1 && region.Width() * region.Height() >= threshold;
}

// What the destination held need not be loaded when all of it is about to be overwritten.
bool MayDiscard(const ResolvePlan& plan) {
  const ResolvedShape& shape = plan.destination.shape;
  // A region that misses even one row or column, or a texture with further levels or faces, still
  // holds texels that must survive the pass.
  return SARN_GET(sarn_native_resolve_discard) && shape.IsSingleImage() &&
         plan.region.Dest() == RectOfSize(shape.width, shape.height);
}

PushConstants CopyConstants(const Image& source, const ResolveRegion& region, uint32_t mode) {
  return {
      .texture_index = source.sampled.descriptor,
      .source_minus_dest = {region.source.left - region.dest_x, region.source.top - region.dest_y},
      .mode = mode};
}

}  // namespace

std::optional<InPassResolves::Outcome> ResolveCopier::Copy(Frame& frame, const ResolvePlan& plan) {
  ResolvedTexture& destination = plan.destination;
  // Tried before anything else, because the barriers of the other routes would end the open pass.
  const std::optional<InPassResolves::Outcome> in_pass = in_pass_.FetchResolve(frame, plan);
  destination.storage_ready = false;
  if (in_pass) return in_pass;

  const ResolveRegion& region = plan.region;
  // Tested before the kind, since PlanDestination() also marks the destination of a multisampled
  // depth target as kMultisample.
  if (plan.source.surface.depth) {
    CopyInOwnPass(frame, plan, plan.source, copies_.depth_pipeline());
  } else if (destination.shape.kind == ResolvedShape::Kind::kMultisample) {
    ResolveSamples(frame, passes_, plan.source, region.source, destination, region.dest_x,
                   region.dest_y);
  } else {
    CopyColor(frame, plan);
  }
  // Reached even when the copy was skipped or could not be made, so the empty result means only
  // that nothing was copied in the open pass, not that the copy succeeded.
  passes_.Transition(frame, destination, Layout::SHADER_READ);
  return std::nullopt;
}

void ResolveCopier::CopyColor(Frame& frame, const ResolvePlan& plan) {
  // A multisampled source comes here only when the destination has several levels or layers. The
  // scratch image holds the samples' average at the same coordinates, so the plan's region fits
  // either source.
  Image* const source = plan.source.IsMultisampled()
                            ? targets_.ResolveToScratch(frame, plan.source, plan.region.source)
                            : &plan.source;
  if (!source || compute_.ComputeResolve(frame, plan, *source)) return;
  if (IsSkippedForBenchmark(plan.region)) return;
  CopyInOwnPass(frame, plan, *source, copies_.ResolvePipeline(plan.destination.format));
}

void ResolveCopier::CopyInOwnPass(Frame& frame, const ResolvePlan& plan, Image& source,
                                  const rhi::RenderPipeline* pipeline) {
  ResolvedTexture& destination = plan.destination;
  const uint32_t level = plan.command.dest_level;
  const std::optional<ResolveRegion> region = ScaleRegion(plan.region, destination.shape, level);
  const rhi::RenderFramebuffer* framebuffer =
      resolved_.ResolveFramebuffer(destination, plan.command.dest_slice, level, MayDiscard(plan));
  // Checked before the first barrier, so that giving up leaves the source in the layout it had.
  if (!region || !pipeline || !framebuffer) return;

  // Both barriers must precede BeginOwnPass(), because a barrier ends the pass it is recorded in.
  passes_.Transition(frame, source, ReadLayout(source.format));
  passes_.Transition(frame, destination, Layout::COLOR_WRITE);
  // The text is formatted only while the timer runs, which spares the work on ordinary frames.
  const std::string label =
      frame.timer.timing()
          ? fmt::format("resolve copy {}x{}", plan.region.Width(), plan.region.Height())
          : std::string();
  passes_.BeginOwnPass(frame, *framebuffer, "resolve copy", label);
  PushConstants constants = CopyConstants(source, *region, plan.mode);
  constants.scale = plan.range_scale;
  copies_.Draw(frame, *pipeline, region->Dest(), constants);
}

ResolvedTexture* ResolveCopier::WriteDepthPack(Frame& frame, const ResolvePlan& plan) {
  RenderTarget& depth = plan.source;
  const rhi::RenderPipeline* pipeline = copies_.depth_pack_pipeline();
  // Only single-sample depth targets are given a stencil view, so multisampled ones end here.
  if (!pipeline || !depth.stencil.IsBound()) return nullptr;
  ResolvedTexture* const pack = resolved_.BeginDepthPack(frame, plan.destination);
  if (!pack) return nullptr;

  const std::optional<ResolveRegion> region = ScaleRegion(plan.region, pack->shape, 0);
  // Never discards, so texels outside the region keep what earlier resolves packed.
  const rhi::RenderFramebuffer* framebuffer = resolved_.ResolveFramebuffer(*pack, 0, 0, false);
  if (region && framebuffer) {
    passes_.Transition(frame, depth, Layout::DEPTH_READ);
    passes_.Transition(frame, *pack, Layout::COLOR_WRITE);
    passes_.BeginOwnPass(frame, *framebuffer, "depth resolve copy", "depth resolve copy");
    const bool as_float = plan.destination.fetch.Format() == GuestFormat::k_24_8_FLOAT;
    PushConstants constants = CopyConstants(depth, *region, as_float ? kPackModeFloat24 : 0);
    // The field carries the descriptor of the stencil view here, not a sampler.
    constants.sampler_index = depth.stencil.descriptor;
    copies_.Draw(frame, *pipeline, region->Dest(), constants);
  }
  passes_.Transition(frame, *pack, Layout::SHADER_READ);
  return pack;
}

}  // namespace sarn::native
