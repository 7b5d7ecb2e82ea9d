/*
 * Carries one resolve from its packet to the final clear. Prepare() reads the registers and the
 * destination fetch constant, picks the source target and reserves the destination texture;
 * without a plan nothing is copied or cleared. Resolve() then copies, queues a write-back for
 * colour or makes the packed companion for depth, and clears the source last, since the clear
 * would wipe the pixels to be copied. The outcome of an in-pass copy travels on to ClearAfter(),
 * which can then clear inside the pass that is still open.
 */
#include "native/backend/targets/resolver.h"

#include <fmt/core.h>

#include <string>

#include "base/environment.h"
#include "native/backend/frame/frame_observer.h"
#include "native/backend/targets/clear_area.h"
#include "native/backend/targets/draw_area.h"

namespace sarn::native {
namespace {

uint32_t Number(rhi::RenderFormat format) { return static_cast<uint32_t>(format); }

std::string Describe(const ResolvePlan& plan, bool writes_back) {
  const ResolveCommand& command = plan.command;
  const RenderTarget& source = plan.source;
  const ResolvedTexture& destination = plan.destination;
  const rhi::RenderRect& rect = plan.region.source;
  return fmt::format(
      "resolve src {} {} ({}x{} fmt {}{}) rect {},{}-{},{} -> {:08X} {}x{} fmt {} at {},{} L{} F{} "
      "flags {:X}{}",
      source.surface.depth ? "depth" : "rt", ResolveFlags{command.flags}.Source(), source.width,
      source.rows, Number(source.format), source.IsMultisampled() ? " msaa" : "", rect.left,
      rect.top, rect.right, rect.bottom, destination.address, destination.shape.width,
      destination.shape.height, Number(destination.format), plan.region.dest_x, plan.region.dest_y,
      command.dest_level, command.dest_slice, command.flags, writes_back ? " +writeback" : "");
}

std::string Describe(const InPassResolves::Outcome& outcome, const TargetSet& pass) {
  std::string text = fmt::format(" [in-pass #{}{} after {} draws, pass:", outcome.ordinal,
                                 outcome.restarted ? " RESTARTED" : "", outcome.draws_before);
  for (uint32_t i = 0; i < pass.color_count; ++i) {
    const RenderTarget& color = *pass.colors[i];
    // A star marks the attachment that was resolved.
    text += fmt::format(" {}{}x{}f{}{}", i == outcome.attachment ? "*" : "", color.width,
                        color.rows, Number(color.format), color.surface.msaa);
  }
  if (pass.depth) text += fmt::format(" depth {}x{}", pass.depth->width, pass.depth->rows);
  return text + "]";
}

}  // namespace

// Any value but "0" leaves the truncation of float depth on.
Resolver::Resolver(RenderTargetCache& targets, RenderPasses& passes, TileAliases& tile_aliases,
                   ResolvedTextures& resolved, ResolveCopier& copier, WriteBacks* write_backs)
    : targets_(targets),
      passes_(passes),
      tile_aliases_(tile_aliases),
      resolved_(resolved),
      copier_(copier),
      write_backs_(write_backs),
      truncate_float24_(EnvironmentValue("SARN_NATIVE_DEPTH_FLOAT24") != "0") {}

void Resolver::Resolve(Frame& frame, const FramePacket& packet, const ResolveCommand& command) {
  const ScopedTimer timer(frame.stats.resolve_ms);
  // Checked before Registers() is asked for the image at the same offset.
  if (packet.Bytes(command.regs_offset, xenos_regs::kImageBytes).empty()) return;
  const std::optional<ResolvePlan> plan =
      Prepare(frame, packet.Registers(command.regs_offset), command);
  if (!plan) return;
  // Tile tracking compares source and destination rows, so it needs a command that states both
  // explicitly.
  if (command.has_src_rect && command.has_dest_point) {
    tile_aliases_.NoteTileResolve(plan->source, plan->region);
  }

  if (frame.observer) frame.observer->BeforeResolve(frame, *plan);
  // Holds a value only when the copy was made inside a render pass; the log text and the clear
  // both depend on that.
  const std::optional<InPassResolves::Outcome> in_pass = copier_.Copy(frame, *plan);
  const bool from_depth = plan->source.surface.depth;
  // Depth is never written back to guest memory, with or without write_backs_.
  const bool writes_back = write_backs_ && !from_depth;
  if (frame.passes.logs_sequence()) {
    // Must come before ClearAfter(), which may bind another set of targets than the one described
    // here.
    frame.passes.DescribeResolve(Describe(*plan, writes_back) +
                                 (in_pass ? Describe(*in_pass, passes_.bound()) : ""));
  }
  if (writes_back) {
    write_backs_->QueueWriteback(frame, plan->destination, copier_.ResolvesInPass(frame));
  }
  if (frame.observer) frame.observer->AfterResolve(frame, *plan);

  if (from_depth) {
    // Runs while the plan's source still holds the resolved depth; ClearAfter() may erase it.
    ResolvedTexture* const pack = copier_.WriteDepthPack(frame, *plan);
    if (pack && frame.observer) frame.observer->OnDepthPack(frame, *pack);
  }
  ClearAfter(frame, *plan, in_pass);
}

std::optional<ResolvePlan> Resolver::Prepare(Frame& frame, xenos_regs::RegisterImage regs,
                                             const ResolveCommand& command) {
  const TextureFetch fetch = TextureFetch::FromWords(command.DestFetchConstant());
  // The same mask as in BeginResolve(), so an address with nothing but high bits set also counts
  // as none.
  if ((FetchBaseAddress(fetch) & PhysicalMemory::kAddressMask) == 0) return std::nullopt;
  const ResolveFlags flags = {command.flags};
  // The destination's height serves as the number of rows the source target is asked for.
  RenderTarget* const source = Source(frame, regs, flags, fetch.Height());
  if (!source) return std::nullopt;

  const ResolvedShape shape = PlanDestination(fetch, *source);
  // Levels and slices count from 0: a shape with one mip accepts level 0 alone.
  if (command.dest_level >= shape.mips || command.dest_slice >= shape.layers) {
    if (frame.observer) frame.observer->OnResolveSkipped(frame, command, shape);
    return std::nullopt;
  }
  // A resolve that copies nothing leaves the address to what the game or an earlier resolve put
  // there.
  const std::optional<ResolveRegion> region =
      PlanRegion(command, source->width, source->rows, shape);
  if (!region) return std::nullopt;
  // Comes after all other checks because it makes the texture the newest of its address. A resolve
  // rejected earlier leaves the history as it was. Storage is requested for colour only.
  ResolvedTexture* const destination = resolved_.BeginResolve(
      frame, fetch, shape, flags.FromDepth(), !flags.FromDepth() && copier_.WantsStorage());
  if (!destination) return std::nullopt;
  // The plan refers to the source and destination instead of owning them; resolved textures keep
  // their addresses for as long as the backend lives.
  return ResolvePlan{.command = command,
                     .source = *source,
                     .destination = *destination,
                     .region = *region,
                     .range_scale = RangeScale(source->format, shape.format),
                     .mode = CopyMode(regs, flags, *source)};
}

RenderTarget* Resolver::Source(Frame& frame, xenos_regs::RegisterImage regs, ResolveFlags flags,
                               uint32_t rows) {
  const uint32_t pitch = regs.Surface().Pitch();
  const uint32_t msaa = regs.Surface().MsaaCode();
  if (flags.FromDepth()) {
    RenderTarget* const depth = targets_.DepthTarget(frame, regs.Depth(), pitch, msaa, rows);
    // Null here ends the resolve in Prepare(), before any destination is touched.
    return depth && !depth->IsMultisampled() ? depth : nullptr;
  }
  RenderTarget* const color =
      targets_.Target(frame, EdramSurface::Color(regs.Color(flags.Source()), pitch, msaa), rows);
  // ClearAfter() may have put off a clear of this target. It has to be carried out now, or the
  // copy would read the pixels from before it.
  if (color) passes_.FlushClears(frame, *color);
  return color;
}

// The game draws in the float 2:10:10:10 format and resolves the same bits as the fixed-point one.
uint32_t Resolver::CopyMode(xenos_regs::RegisterImage regs, ResolveFlags flags,
                            const RenderTarget& source) const {
  if (flags.FromDepth()) return truncate_float24_ && regs.Depth().IsFloat() ? kDepthModeFloat24 : 0;
  // The float mode needs both halves: the resolve names the fixed-point format, and the target
  // holds float contents. With just one of them the mode is 0.
  const bool as_fixed = IsFixed10(ColorFormat{regs.Color(flags.Source()).Format()});
  return as_fixed && source.holds_float10 ? kColorModeFloat10 : 0;
}

void Resolver::ClearAfter(Frame& frame, const ResolvePlan& plan,
                          const std::optional<InPassResolves::Outcome>& in_pass) {
  RenderTarget& target = plan.source;
  const ResolveFlags flags = {plan.command.flags};
  // The region is in guest pixels, the clear in host pixels: at scale 2, 0,0-640,360 becomes
  // 0,0-1280,720.
  const rhi::RenderRect rect = ScaleRect(plan.region.source, target.scale);
  // The clear is optional: depth and colour each have their own flag, and only the one for this
  // source counts.
  if (IsEmpty(rect) || !(flags.FromDepth() ? flags.ClearsDepth() : flags.ClearsColor())) return;

  const auto [red, green, blue, alpha] = plan.command.clear_color;
  const rhi::RenderColor color = {red, green, blue, alpha};
  if (flags.FromDepth()) {
    if (!passes_.BindTargets(frame, TargetSet::Only(target))) return;
    // Depth is cleared at once in a pass of its own and takes no part in deferral. Stencil goes
    // with it, to 0.
    frame.list.clearDepthStencil(true, true, ClearableDepth(plan.command.clear_depth), 0, &rect, 1);
  } else if (in_pass && passes_.is_open()) {
    // With the pass of the copy still open, the attachment is cleared in place, which avoids
    // leaving the pass to bind the target alone.
    passes_.ClearAttachment(frame, in_pass->attachment, color, {&rect, 1});
  } else if (frame.settings.defer_clears && !frame.dumping) {
    // Source() flushes this before the target is next resolved. A frame that is being dumped takes
    // the direct path below instead.
    passes_.DeferClear(target, {rect, color});
  } else if (passes_.BindTargets(frame, TargetSet::Only(target))) {
    // The target is bound alone, so its attachment index is 0 whatever it was in the game's pass.
    frame.list.clearColor(0, color, &rect, 1);
  }
}

}  // namespace sarn::native
