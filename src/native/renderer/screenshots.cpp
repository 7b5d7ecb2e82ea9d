/*
 * Picks frames by request or by their guest frame number, and saves each as a file named after
 * that number. The folder and the period are settled in the constructor.
 */
#include "native/renderer/screenshots.h"

#include <algorithm>
#include <sstream>

#include "base/log.h"
#include "base/paths.h"
#include "support/text.h"

namespace sarn::native {
namespace {

constexpr uint64_t kGuestFramesPerSecond = 30;
constexpr int32_t kDefaultSeconds = 10;

}  // namespace

Screenshots::Screenshots(const std::optional<std::string>& folder,
                         const std::optional<std::string>& seconds)
    : folder_(LogPath("shots")) {
  // Shots on request still work without a folder and go to the default one; only the series stays
  // off.
  if (!folder || folder->empty()) return;
  folder_ = PathFromUtf8(*folder);
  int32_t period = seconds ? 0 : kDefaultSeconds;
  // Text that is no number leaves 0, which is raised to one second: "abc" gives 30 frames, "5"
  // gives 150, and no value at all 300.
  if (seconds) std::istringstream(*seconds) >> period;
  series_period_ = kGuestFramesPerSecond * std::max(period, 1);
}

bool Screenshots::WantShot(uint64_t guest_frame, bool requested) const {
  // The test for 0 also guards the division. A period of 300 picks frames 0, 300, 600 and so on.
  if (!requested) return series_period_ != 0 && guest_frame % series_period_ == 0;
  SARN_LOG_INFO("[native] F10: screenshot of guest frame {} to {}", guest_frame,
                PathToUtf8(folder_));
  return true;
}

void Screenshots::Save(const Picture& picture, AbSide side) const {
  const std::filesystem::path file =
      folder_ / (side ? fmt::format("native_{:06}_ab{}.ppm", picture.frame, *side)
                      : fmt::format("native_{:06}.ppm", picture.frame));
  std::error_code error;
  if (!picture.Save(file, error)) {
    SARN_LOG_WARN("[native] screenshot of guest frame {} not written to {}: {}", picture.frame,
                  PrintablePath(file), Printable(error.message()));
  }
}

}  // namespace sarn::native
