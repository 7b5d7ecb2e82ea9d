/*
 * Collects labelled events under one lock and logs them in a single message when the last is
 * recorded, after which Event() adds nothing.
 */
#include "patches/wait_timeline.h"

#include "base/log.h"
#include "patches/wait_profile.h"
#include "platform/threads.h"

namespace sarn {
namespace {

constexpr std::chrono::seconds kSettlingTime(40);
constexpr int kEvents = 400;

}  // namespace

void WaitTimeline::Event(const char* label) {
  if (!SARN_GET(sarn_wait_profile)) return;
  const std::lock_guard lock(mutex_);
  const Clock::TimePoint now = clock_.Now();
  if (!first_seen_) first_seen_ = now;
  if (now - *first_seen_ < kSettlingTime || recorded_ == kEvents) return;

  // The printed times count from the first recorded event, which shows 0.000.
  if (recorded_ == 0) start_ = now;
  text_ += fmt::format("\n  {:9.3f} {:16} {}", Milliseconds(now - start_),
                       platform::CurrentThreadName(), label);
  if (++recorded_ == kEvents) SARN_LOG_INFO("[waits] timeline:{}", text_);
}

}  // namespace sarn
