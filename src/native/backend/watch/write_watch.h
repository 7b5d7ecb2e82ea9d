// The process's PageWatch, fed by the run time's page protection (sarn_native_write_watch). It
// lets a cache prove its copy of guest memory current without reading that memory.
//
// It attaches itself to the run time that exists when it is first enabled, and stays off for good
// when there is none. Until then nothing is watched, clean or pending. Render thread only.
#pragma once

#include <cstdint>

#include "native/backend/watch/page_watch.h"

namespace sarn::native::write_watch {

// A cache hashes a resource that the watch calls clean once its last hash is older than this.
inline constexpr uint64_t kTrustedFrames = 63;

bool Enabled();
// Once per frame.
void Harvest();

uint64_t Watch(uint32_t address, uint32_t bytes);
bool Clean(uint32_t address, uint32_t bytes, uint64_t epoch);
bool Pending(uint32_t address, uint32_t bytes);
void Touch(uint32_t address, uint32_t bytes);
PageWatch::Stats TakeStats();

}  // namespace sarn::native::write_watch
