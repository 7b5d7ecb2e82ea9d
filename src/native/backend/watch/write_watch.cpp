/*
 * Connects one process-wide PageWatch to the SDK's physical memory callbacks: Arm() passes
 * requests out, and OnWrite() brings reported writes back. The first Enabled() call with the
 * setting on tries to create the watch. While there is none, the other functions answer as if
 * nothing were watched, which sends callers back to hashing.
 */
#include "native/backend/watch/write_watch.h"

#include <quor/memory.h>
#include <quor/system/kernel_state.h>

#include <utility>

#include "base/cvar.h"
#include "base/log.h"
#include "platform/defaults.h"

namespace sarn::native::write_watch {
namespace {

SARN_CVAR(bool, sarn_native_write_watch, platform::kDefaults.write_watch,
          "Native renderer: let the kernel track guest writes to cached textures and vertex/index "
          "buffers instead of hashing them every frame");

// Never destroyed: guest threads may write watched pages until the process is gone.
PageWatch* g_watch = nullptr;

quor::memory::Memory* RuntimeMemory() {
  auto* kernel = quor::system::kernel_state();
  return kernel ? kernel->memory() : nullptr;
}

void Arm(uint32_t address, uint32_t bytes) {
  if (quor::memory::Memory* memory = RuntimeMemory()) {
    memory->EnablePhysicalMemoryAccessCallbacks(address, bytes, true, false);
  }
}

// Gets the watch as its registered context and so never reads g_watch, a plain pointer that Init()
// sets on another thread's time.
std::pair<uint32_t, uint32_t> OnWrite(void* watch, uint32_t address, uint32_t bytes, bool) {
  static_cast<PageWatch*>(watch)->OnWrite(address, bytes);
  return {address, bytes};
}

void Init() {
  quor::memory::Memory* memory = RuntimeMemory();
  if (!memory) return;
  // Must exist before the registration, which hands the pointer to the callback.
  g_watch = new PageWatch(Arm);
  memory->RegisterPhysicalMemoryInvalidationCallback(OnWrite, g_watch);
  SARN_LOG_INFO("[native] write watch on: SDK physical write watch (page protection)");
}

}  // namespace

bool Enabled() {
  if (!SARN_GET(sarn_native_write_watch)) return false;
  // Tried once per process. If the kernel has no memory to offer at that moment, the watch stays
  // off for good, so the first call must not come too early.
  [[maybe_unused]] static const bool tried = (Init(), true);
  return g_watch != nullptr;
}

// Called for its side effect alone, the setup on first use.
void Harvest() { Enabled(); }

// Like those below, goes by g_watch and not by the setting. Without a watch it returns 0, the
// epoch that Clean() never accepts.
uint64_t Watch(uint32_t address, uint32_t bytes) {
  return g_watch ? g_watch->Watch(address, bytes) : 0;
}

bool Clean(uint32_t address, uint32_t bytes, uint64_t epoch) {
  return g_watch && g_watch->Clean(address, bytes, epoch);
}

bool Pending(uint32_t address, uint32_t bytes) {
  return g_watch && g_watch->Pending(address, bytes);
}

void Touch(uint32_t address, uint32_t bytes) {
  if (g_watch) g_watch->Touch(address, bytes);
}

PageWatch::Stats TakeStats() { return g_watch ? g_watch->TakeStats() : PageWatch::Stats{}; }

}  // namespace sarn::native::write_watch
