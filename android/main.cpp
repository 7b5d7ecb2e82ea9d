/*
 * Starts the pinner's worker and then runs the host; the named local keeps that worker alive until
 * RunHost returns.
 */
#include "android/affinity.h"
#include "android/main_thread_pinner.h"
#include "entry.h"

// Called by SDL's activity.
extern "C" int SDL_main(int argc, char* argv[]) {
  const sarn::Worker pinner = sarn::MainThreadPinner::Start(sarn::platform::ProcessorCount());
  return sarn::RunHost(argc, argv, quor::ui::GetWindowedAppCreator());
}
