/*
 * Decides frame by frame whether to dump: a request for 3 frames covers the current one and the
 * next 2, and a new request restarts the count.
 */
#include "native/backend/dump/dump_schedule.h"

#include <algorithm>
#include <utility>

#include "native/backend/frame/cvars.h"

namespace sarn::native {

bool DumpSchedule::NextFrame(uint64_t guest_frame, bool requested) {
  const int32_t chosen_frame = SARN_GET(sarn_native_dump_frame);
  if (requested) {
    frames_left_ = std::max(SARN_GET(sarn_native_dump_frames), 1);
  } else if (!has_dumped_ && chosen_frame > 0 &&
             std::cmp_greater_equal(guest_frame, chosen_frame)) {
    // Happens at most once, and not after a requested dump, since that sets has_dumped_ too.
    frames_left_ = 1;
  }
  if (frames_left_ == 0) return false;
  --frames_left_;
  has_dumped_ = true;
  return true;
}

}  // namespace sarn::native
