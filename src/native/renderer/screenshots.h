#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "native/renderer/ab_benchmark.h"
#include "native/renderer/picture.h"

namespace sarn::native {

// Which frames are shot, and where they go: one on request, and a timed series while
// SARN_NATIVE_SHOT_DIR names a folder.
class Screenshots {
 public:
  // The values of SARN_NATIVE_SHOT_DIR and SARN_SHOT_SECS.
  Screenshots(const std::optional<std::string>& folder, const std::optional<std::string>& seconds);

  bool WantShot(uint64_t guest_frame, bool requested) const;
  // A shot that cannot be written leaves no file, and a warning that says why.
  void Save(const Picture& picture, AbSide side) const;

 private:
  std::filesystem::path folder_;
  uint64_t series_period_ = 0;  // In guest frames; 0: no series.
};

}  // namespace sarn::native
