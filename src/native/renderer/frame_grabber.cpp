/*
 * Copies rendered frames off the GPU in two steps. Grab notes in pending_ who wants the slot's
 * frame and records the copy into the command list; Deliver, called for the same slot after its
 * fence, empties that entry and passes the picture on. An empty entry means that the slot has
 * nothing to read.
 */
#include "native/renderer/frame_grabber.h"

#include <utility>

#include "base/environment.h"
#include "base/log.h"
#include "native/backend/frame/cvars.h"
#include "native/renderer/cvars.h"

namespace sarn::native {
namespace {

std::string Describe(const FrameStats& stats) {
  return fmt::format(
      "{} draws, {} skipped, {} read after a rewrite, {} new pipelines, {} texture uploads",
      stats.draws, stats.skipped, stats.read_after_rewrite, stats.new_pipelines,
      stats.texture_uploads);
}

}  // namespace

FrameGrabber::FrameGrabber(rhi::RenderDevice& device, Backend& backend, Requests& requests)
    : device_(device),
      backend_(backend),
      requests_(requests),
      screenshots_(EnvironmentValue("SARN_NATIVE_SHOT_DIR"), EnvironmentValue("SARN_SHOT_SECS")) {}

void FrameGrabber::Grab(rhi::RenderCommandList& list, uint32_t slot, uint64_t guest_frame,
                        uint32_t descriptor) {
  const bool screenshot = screenshots_.WantShot(guest_frame, requests_.screenshot.Take());
  const bool for_history = SARN_GET(sarn_native_flicker_catch) || SARN_GET(sarn_native_replay);
  if (!screenshot && !for_history) return;
  // The stats and notes are taken now, since the backend may have gone on to later frames by the
  // time Deliver runs.
  pending_[slot] = {guest_frame, screenshot, for_history, backend_.LastStats(),
                    backend_.LastNotes()};
  // Created on first need. Deliver can dereference it unchecked because it stops earlier when the
  // slot has no pending entry.
  if (!readback_) readback_.emplace(device_);
  readback_->Record(list, slot,
                    [&] { backend_.Blit(&list, descriptor, PictureReadback::kFormat); });
}

void FrameGrabber::Deliver(uint32_t slot, AbSide side) {
  std::optional<Pending> pending = std::exchange(pending_[slot], std::nullopt);
  if (!pending) return;
  const std::optional<Picture> picture = readback_->Read(slot, pending->frame);
  if (!picture) return;
  if (pending->screenshot) screenshots_.Save(*picture, side);
  if (!pending->for_history) return;
  // Frames wanted by the replay alone come here too, with the flag false.
  flicker_.Add(*picture, std::move(pending->notes), SARN_GET(sarn_native_flicker_catch));
  if (SARN_GET(sarn_native_replay)) replay_.Add(*picture, Describe(pending->stats));
}

void FrameGrabber::ServeReplayRequest(uint64_t guest_frame) {
  if (!requests_.replay.Take()) return;
  if (SARN_GET(sarn_native_replay)) {
    replay_.Write(guest_frame);
  } else {
    SARN_LOG_INFO("[native] F8: replay is off (--sarn_native_replay=true)");
  }
}

}  // namespace sarn::native
