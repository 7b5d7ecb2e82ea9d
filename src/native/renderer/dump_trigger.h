#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace sarn::native {

// Decides which guest frame a dump request takes. In mode "shadow" the emulated GPU is asked to
// dump as well, and gets a few frames' start so that both dumps show the same scene.
class DumpTrigger {
 public:
  void Request(uint64_t guest_frame);
  // Once a frame. True when this one is to be dumped.
  bool IsDue(uint64_t guest_frame);

 private:
  std::optional<uint64_t> dump_at_;
  std::string saved_readback_resolve_;  // The GPU plug-in's setting, while we override it.
  uint64_t restore_at_ = 0;
};

}  // namespace sarn::native
