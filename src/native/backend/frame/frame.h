#pragma once

#include <cstdint>

#include "base/guest_memory.h"
#include "native/backend/frame/bound_state.h"
#include "native/backend/frame/frame_slot.h"
#include "native/backend/frame/pass_log.h"
#include "native/backend/frame/pass_timer.h"
#include "native/backend/frame/statistics.h"

namespace sarn::native {

class FrameObserver;
class OcclusionQueries;

// The settings that must not change in the middle of a frame.
struct FrameSettings {
  bool defer_clears = false;
  bool fetch_resolves = false;
  bool fragment_barriers = false;
  bool slot_targets = false;

  static FrameSettings FromCvars();
};

// What every component needs while it records into a frame. Made by the backend for one Execute()
// or one overlay call; components take it as their first argument and never keep it.
struct Frame {
  rhi::RenderCommandList& list;
  // Raised by one per executed packet, starting at 1. Every cache age counts in it.
  uint64_t number;
  // Below kFrameSlots. A component with state per frame in flight indexes an array with it.
  uint32_t slot;
  FrameSettings settings;
  PhysicalMemory memory;

  UploadRing& upload;
  RetireList& retired;
  BoundState& bound;
  PassLog& passes;
  PassTimer& timer;
  FrameStats& stats;
  PeriodStats& period;

  // Null unless a diagnostic wants to see this frame.
  FrameObserver* observer = nullptr;
  // The frame is being dumped: shortcuts that would hide work from the observer are off.
  bool dumping = false;
  // Set while an occlusion query runs, which would count the samples of any draw.
  OcclusionQueries* counting = nullptr;
};

}  // namespace sarn::native
