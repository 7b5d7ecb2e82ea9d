/*
 * Drives one captured frame through the backend's components in a fixed order. BeginFrame selects
 * the slot and settings, so it has to come before Execute, which lends the slot's shared state to
 * the components as a Frame, starts them, runs the packet's commands, finishes them and picks the
 * image to present. FrameComplete later collects results and frees what that slot held. Counters
 * build up in stats_ for one frame and in period_ until the next periodic log.
 */
#include "native/backend/backend_impl.h"

#include <algorithm>
#include <functional>
#include <utility>

#include "base/environment.h"
#include "base/log.h"
#include "native/backend/draw/prefetch.h"
#include "native/backend/dump/diagnostics.h"
#include "native/backend/frame/period_log.h"
#include "native/backend/pipelines/spirv_folder.h"

namespace sarn::native {
namespace {

constexpr uint64_t kReplayLogInterval = 150;  // Guest frames.
constexpr uint64_t kCacheLogInterval = 600;

// The context borrows raw pointers from `objects`, so those have to outlive whoever keeps it. Here
// objects_ is declared before pipelines_ and is therefore destroyed after it.
PipelineContext ContextOf(const DeviceObjects& objects) {
  return {.device = &objects.device,
          .layout = objects.pipeline_layout.get(),
          .rectlist_gs = objects.rectlist_gs.get(),
          .diag_flat_ps = objects.diag_flat_ps.get(),
          .pixel_scale_inv = 1 / objects.render_scale};
}

// Searches from the back, so the last resolve into the front buffer wins: with destinations A, B,
// A and front buffer A, the third is returned. Null when no resolve went there. The pointer leads
// into the packet and is valid only as long as the packet is.
const ResolveCommand* LastFrontBufferResolve(const FramePacket& packet) {
  const auto found = std::ranges::find(packet.resolves.rbegin(), packet.resolves.rend(),
                                       packet.front_buffer, &ResolveCommand::dest_texture);
  return found != packet.resolves.rend() ? &*found : nullptr;
}

}  // namespace

std::unique_ptr<Backend::Impl> Backend::Impl::Create(rhi::RenderDevice& device,
                                                     BackendClient& client, bool compile_shaders) {
  std::unique_ptr<DeviceObjects> objects = DeviceObjects::Create(device);
  if (!objects) return nullptr;
  // std::make_unique cannot reach the private constructor.
  std::unique_ptr<Impl> impl(new Impl(std::move(objects), client, compile_shaders));
  if (!impl->resources_.IsUsable() || !impl->overlays_.IsUsable()) return nullptr;
  // Comes after the checks, so that a device that fails them starts no warm-up.
  impl->pipelines_.StartWarmup(WarmupFile(), SpirvDir());
  return impl;
}

// Members are initialised in the order of their declaration, and later ones take references to
// earlier ones: draws_ needs nearly everything before it, and diagnostics_ needs overlays_ and
// queries_. Reordering the fields can hand out references to objects that do not exist yet. The
// initialisers read objects_, since `objects` is null after the move.
Backend::Impl::Impl(std::unique_ptr<DeviceObjects> objects, BackendClient& client,
                    bool compile_shaders)
    : client_(client),
      objects_(std::move(objects)),
      pass_log_(EnvironmentHas("SARN_NATIVE_PASS_STATS")),
      pass_timer_(objects_->device),
      resources_(*objects_),
      slots_{FrameSlot(objects_->device), FrameSlot(objects_->device)},
      shaders_(objects_->device),
      pipelines_(ContextOf(*objects_)),
      geometry_(*objects_, resources_.pre_hasher),
      lost_draws_(compile_shaders),
      draws_(*objects_, resources_.passes, resources_.edram, resources_.memory_images,
             resources_.textures, resources_.samplers, shaders_, pipelines_, geometry_,
             lost_draws_),
      queries_(*objects_, resources_.passes),
      held_frame_(resources_.images, resources_.passes),
      overlays_(*objects_, resources_.images, resources_.passes, client),
      diagnostics_(CreateDiagnostics(objects_->device, resources_.images, resources_.passes,
                                     resources_.resolved, resources_.texture_cache, overlays_,
                                     queries_)) {}

// The settings are read once per frame, so a cvar that changes in mid-frame takes effect at the
// next BeginFrame.
void Backend::Impl::BeginFrame(uint32_t slot) {
  slot_ = slot;
  settings_ = FrameSettings::FromCvars();
}

const Image* Backend::Impl::Execute(const FramePacket& packet, rhi::RenderCommandList& list,
                                    bool dump_requested) {
  // Counted before FrameOn() reads it, so the first frame has number 1, which StartFrame tests
  // for.
  ++frame_number_;
  Frame frame = FrameOn(list);
  StartFrame(frame, packet, dump_requested);
  for (const Command& command : packet.commands) {
    ExecuteCommand(frame, packet, command);
    if (pass_log_.logs_sequence()) pass_log_.AddToSequence(command.kind);
  }
  FinishFrame(frame, packet);
  // The argument is evaluated before Present() runs, so lost_draws_ finishes its frame even when
  // there is nothing to present.
  return Present(frame, packet, lost_draws_.FinishFrame(packet.frame));
}

// The order matters: resources_ is given the slot's retired objects before Release() lets go of
// them. The upload memory starts over last, which is why the slot's GPU work must have ended.
void Backend::Impl::FrameComplete(uint32_t slot) {
  pass_timer_.Collect(slot);
  queries_.Collect(slot, client_);
  resources_.FrameComplete(slot, slots_[slot].retired, PhysicalMemory::OfRuntime());
  slots_[slot].retired.Release();
  slots_[slot].upload.Restart();
}

// The exchange clears the flag, so a second call for the same frame writes nothing.
void Backend::Impl::WriteDump() {
  if (std::exchange(dumping_, false)) diagnostics_->WriteDump();
}

// Uses the slot, number and settings as they stand now, so an overlay drawn after Execute shares
// the slot of that frame. The dumping flag is not filled in here; StartFrame reads it back from
// the frame.
Frame Backend::Impl::FrameOn(rhi::RenderCommandList& list) {
  return {.list = list,
          .number = frame_number_,
          .slot = slot_,
          .settings = settings_,
          .memory = PhysicalMemory::OfRuntime(),
          .upload = slots_[slot_].upload,
          .retired = slots_[slot_].retired,
          .bound = bound_,
          .passes = pass_log_,
          .timer = pass_timer_,
          .stats = stats_,
          .period = period_};
}

void Backend::Impl::StartFrame(Frame& frame, const FramePacket& packet, bool dump_requested) {
  // Cleared here and not at the end, so that the last frame's numbers stay readable until the next
  // Execute.
  stats_ = {};
  // A newly begun command list has nothing bound, so what was remembered of the previous one no
  // longer holds.
  bound_.Forget();
  pass_log_.StartFrame(packet.frame);
  pass_timer_.StartFrame(frame.list, frame.slot);
  // Filling needs a command list, which Create() does not have. It therefore happens on the first
  // frame, ahead of the packet's commands.
  if (frame.number == 1) {
    objects_->null_textures.Fill(frame.list, *objects_->zero_vertex_buffer.buffer);
  }
  // Goes before the other components because it can set frame.dumping, which pipelines_ is given
  // below.
  diagnostics_->StartFrame(frame, packet, dump_requested);
  dumping_ = frame.dumping;

  resources_.StartFrame(frame);
  geometry_.StartFrame(frame);
  pipelines_.StartFrame(frame.number, frame.dumping);
  draws_.StartFrame(packet);
}

// Each kind of command indexes its own array in the packet. An index past the end skips the
// command: with 3 draws, index 3 does nothing and reports nothing to the client.
void Backend::Impl::ExecuteCommand(Frame& frame, const FramePacket& packet,
                                   const Command& command) {
  const uint32_t index = command.index;
  switch (command.kind) {
    case CommandKind::kDraw:
      if (index >= packet.draws.size()) return;
      PrefetchDrawsAfter(packet, index);
      draws_.Draw(frame, packet, packet.draws[index]);
      resources_.passes.CountDraw();
      // Reported as a count once the draw is recorded: index 4 reports 5.
      return client_.DrawsRecorded(index + 1);
    case CommandKind::kClear:
      if (index >= packet.clears.size()) return;
      // Clears and resolves select, create and repair targets as draws do.
      frame.bound.registers.Forget();
      return queries_.Uncounted(
          frame, [&] { resources_.clears.Clear(frame, packet, packet.clears[index]); });
    case CommandKind::kResolve:
      if (index >= packet.resolves.size()) return;
      frame.bound.registers.Forget();
      queries_.Uncounted(
          frame, [&] { resources_.resolver.Resolve(frame, packet, packet.resolves[index]); });
      // A resolve writes a texture that later draws may sample, so draws_ has to look its textures
      // up again.
      return draws_.ForgetTextures();
    case CommandKind::kQuery:
      if (index >= packet.queries.size()) return;
      return queries_.Query(frame, packet.queries[index]);
  }
}

void Backend::Impl::FinishFrame(Frame& frame, const FramePacket& packet) {
  pass_log_.FinishFrame(packet.frame);
  queries_.FinishFrame(frame);
  resources_.FinishFrame(frame);
  geometry_.FinishFrame();
  // The open pass has to end before the timer finishes on the list. Without timing, no pass is
  // ended here.
  if (pass_timer_.timing()) {
    resources_.passes.EndPass(frame);
    pass_timer_.FinishFrame(frame.list);
  }
  if (frame.number % kStatisticsPeriod == 0) LogPeriod();
  if (frame.number % kCacheLogInterval == 0) LogCaches();
  // This goes by the packet's frame number, so frames 0, 150 and 300 log; the two logs above count
  // executed frames.
  if (packet.frame % kReplayLogInterval == 0) LogReplay(packet.frame);
}

// Takes address and size from the destination of the last front-buffer resolve and looks up the
// colour texture resolved there. Null when no resolve hit the front buffer or no such texture is
// found. Otherwise the result is the image that held_frame_ answers with, which is told whether
// draws were lost.
const Image* Backend::Impl::Present(Frame& frame, const FramePacket& packet, bool lost_draws) {
  const ResolveCommand* resolve = LastFrontBufferResolve(packet);
  if (!resolve) return nullptr;
  const TextureFetch fetch = TextureFetch::FromWords(resolve->DestFetchConstant());
  const uint32_t address = FetchBaseAddress(fetch);
  ResolvedTexture* front = resources_.resolved.LatestResolved(
      address & PhysicalMemory::kAddressMask, /*depth=*/false, fetch.Width(), fetch.Height());
  if (!front) return nullptr;

  if (packet.frame % kReplayLogInterval == 0) {
    SARN_LOG_INFO("[native] present {:08X}: {}x{} format {} descriptor {}", address,
                  front->shape.width, front->shape.height, static_cast<uint32_t>(front->format),
                  front->sampled.descriptor);
  }
  resources_.passes.Transition(frame, *front, rhi::RenderTextureLayout::SHADER_READ);
  if (frame.observer) frame.observer->OnPresented(frame, *front);
  return &held_frame_.HoldFront(frame, *front, lost_draws);
}

// period_ is cleared last because the logs above read it. stats_.draws covers just the current
// frame.
void Backend::Impl::LogPeriod() {
  LogDrawStatistics(period_, stats_.draws, geometry_.rect_lists().site_count());
  LogResolveStatistics(period_.resolves, resources_.resolve_copier.in_pass_available(),
                       resources_.resolve_copier.compute_available());
  pass_log_.LogAndResetCounts();
  LogCacheStatistics(period_);
  period_ = {};
}

// A shift by 20 turns bytes into whole mebibytes, rounding down: 3,670,016 bytes (3.5 MB) print as
// 3. The product of chunks and chunk size is formed before the shift.
void Backend::Impl::LogCaches() const {
  size_t chunks = 0;
  for (const FrameSlot& slot : slots_) chunks += slot.upload.chunk_count();
  const TextureCache& textures = resources_.texture_cache;
  SARN_LOG_INFO(
      "[native] caches: {} textures {:.0f} MB (budget {} MB), {} buffers {:.0f} MB; {} upload "
      "chunks ({} MB), {} render targets (~{} MB at 4 B/px)",
      textures.size(), Mebibytes(textures.bytes()), TextureCache::BudgetBytes() >> 20,
      geometry_.buffers().size(), Mebibytes(geometry_.buffers().bytes()), chunks,
      chunks * UploadRing::kChunkBytes >> 20, resources_.targets.size(),
      resources_.targets.ApproximateBytes() >> 20);
}

// The figures from stats_ belong to this frame; the sizes of caches, targets and descriptors are
// totals at this moment.
void Backend::Impl::LogReplay(uint64_t guest_frame) const {
  SARN_LOG_INFO(
      "[native] replay frame {}: {} drawn, {} skipped, {} new pipelines ({} total), {} texture "
      "uploads, {} targets, {} resolve targets, descriptors {} used / {} free, {} textures cached",
      guest_frame, stats_.draws, stats_.skipped, stats_.new_pipelines, pipelines_.size(),
      stats_.texture_uploads, resources_.targets.size(), resources_.resolved.size(),
      resources_.descriptors.next_unused(), resources_.descriptors.free_list_size(),
      resources_.texture_cache.size());
}

}  // namespace sarn::native
