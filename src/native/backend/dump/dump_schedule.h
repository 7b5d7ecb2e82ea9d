#pragma once

#include <cstdint>

namespace sarn::native {

// Chooses the frames to dump: sarn_native_dump_frames of them from each request on and, unless a
// request came earlier, the first that reaches sarn_native_dump_frame.
class DumpSchedule {
 public:
  // Once for every executed frame. Returns whether to dump it.
  bool NextFrame(uint64_t guest_frame, bool requested);

 private:
  int32_t frames_left_ = 0;
  bool has_dumped_ = false;
};

}  // namespace sarn::native
