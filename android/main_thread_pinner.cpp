/*
 * A worker wakes every 250 ms, finds the game's main thread through /proc and sets its affinity to
 * match the cvar. The thread's id and the last setting applied persist between polls, so a settled
 * state costs no system call.
 */
#include "android/main_thread_pinner.h"

#include <cstdlib>

#include "android/affinity.h"
#include "base/cvar.h"
#include "base/log.h"
#include "support/files.h"

namespace sarn {

SARN_CVAR(bool, sarn_android_main_prime, true,
          "Android: run the game's main thread on the prime core (the last CPU)");

namespace {

// 0 when there is none.
pid_t FindMainThread() {
  std::error_code error;
  for (std::filesystem::directory_iterator task("/proc/self/task", error), end; task != end;
       task.increment(error)) {
    // The kernel ends comm with a newline, so only a prefix can match.
    if (ReadFileText(task->path() / "comm").value_or("").starts_with("Main XThread")) {
      return std::atoi(task->path().filename().c_str());
    }
  }
  return 0;
}

}  // namespace

Worker MainThreadPinner::Start(long processors) {
  if (processors < platform::kFewestProcessorsToPin) return {};
  return Worker("Main pinner", [processors](const std::stop_token& stop) {
    MainThreadPinner pinner(processors);
    while (SleepFor(stop, std::chrono::milliseconds(250))) pinner.Poll();
  });
}

void MainThreadPinner::Poll() {
  if (thread_ == 0) thread_ = FindMainThread();
  const bool pin = SARN_GET(sarn_android_main_prime);
  // An empty pinned_ equals neither true nor false, so the first poll with a thread applies even
  // "off".
  if (thread_ == 0 || pinned_ == pin) return;
  // With 8 processors, on gives [7, 8) and off gives [0, 8).
  if (!platform::SetAffinity(thread_, pin ? processors_ - 1 : 0, processors_)) {
    // The id may belong to a thread that has ended, so the next poll searches again.
    thread_ = 0;
    return;
  }
  if (!pinned_.has_value()) {
    SARN_LOG_INFO("[android] main thread {} {}", thread_,
                  pin ? "pinned to the prime core" : "unpinned");
  }
  pinned_ = pin;
}

}  // namespace sarn
