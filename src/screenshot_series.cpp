/*
 * Has a timer thread post a capture to the UI thread at each interval, where the camera captures
 * the presenter's output and writes it as a PPM file. The two threads share the camera, which the
 * posted calls hold weakly.
 */
#include "screenshot_series.h"

#include <fmt/core.h>
#include <quor/ui/presenter.h>

#include <cstdlib>

#include "base/ppm.h"
#include "support/text.h"

namespace sarn {

// atoi gives 0 for text without a leading number, so that ends at the default as 0 and negatives
// do: "12s" gives 12, "-5" gives 30.
std::chrono::seconds ShotInterval(const std::optional<std::string>& seconds) {
  constexpr int kDefaultSeconds = 30;
  const int value = std::atoi(seconds.value_or("").c_str());
  return std::chrono::seconds(value >= 1 ? value : kDefaultSeconds);
}

struct ScreenshotSeries::Camera {
  const quor::Runtime& runtime;
  std::string folder;

  void Shoot(std::chrono::seconds elapsed) const {
    const quor::system::IGraphicsSystem* graphics = runtime.graphics_system();
    quor::ui::Presenter* presenter = graphics ? graphics->presenter() : nullptr;
    quor::ui::RawImage image;
    if (!presenter || !presenter->CaptureGuestOutput(image)) return;
    // WritePpm creates the folder: without it, every shot would be lost without a word.
    WritePpm(PathFromUtf8(fmt::format("{}/shot_{}.ppm", folder, elapsed.count())), image.width,
             image.height, image.stride, image.data);
  }
};

ScreenshotSeries::ScreenshotSeries(quor::ui::WindowedAppContext& context,
                                   const quor::Runtime& runtime, std::string folder,
                                   std::chrono::seconds interval)
    : camera_(std::make_shared<Camera>(Camera{runtime, std::move(folder)})),
      timer_("Screenshots", [this, &context, interval](const std::stop_token& stop) {
        // Never waits for the UI thread, which is the one that joins this thread.
        for (std::chrono::seconds elapsed = interval; SleepFor(stop, interval);
             elapsed += interval) {
          // `elapsed` adds up intervals and is not measured: with 30 the names are shot_30,
          // shot_60 and so on.
          context.CallInUIThread([weak = std::weak_ptr(camera_), elapsed] {
            if (const auto camera = weak.lock()) camera->Shoot(elapsed);
          });
        }
      }) {}

}  // namespace sarn
