#pragma once

#include <quor/runtime.h>
#include <quor/ui/windowed_app_context.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "base/worker.h"

namespace sarn {

// The interval that SARN_SHOT_SECS gives: its leading number of seconds, or 30 when it is unset,
// below 1 or no number.
std::chrono::seconds ShotInterval(const std::optional<std::string>& seconds);

// Saves the emulated GPU's output as "<folder>/shot_<seconds>.ppm" at every interval, for as long
// as it exists. A shot that fails is lost without a word. Made and destroyed on the UI thread.
class ScreenshotSeries {
 public:
  ScreenshotSeries(quor::ui::WindowedAppContext& context, const quor::Runtime& runtime,
                   std::string folder, std::chrono::seconds interval);

 private:
  struct Camera;

  // Posted captures hold it weakly, so one that is still queued does not outlive the series.
  std::shared_ptr<const Camera> camera_;
  Worker timer_;
};

}  // namespace sarn
