// How a game talks to the stand-in run time and GPU plug-in. Freestanding. Everything goes through
// the host's callbacks, so the game library imports nothing from the run time.
#pragma once

#include <quor/ppc/address_map.h>
#include <quor/ppc/context.h>

extern "C" {
uint32_t sarnfs_mmio_load(uint32_t address);
bool sarnfs_mmio_store(uint32_t address, uint32_t value);
uint64_t sarnfs_query_timebase();
PPCFunc* sarnfs_resolve_indirect(uint32_t address);
void sarnfs_global_lock_enter();
void sarnfs_global_lock_leave();
uint64_t sarnfs_global_lock_check();
void sarnfs_trap(PPCContext& ctx, uint8_t* base, uint32_t type);
[[noreturn]] void sarnfs_unimplemented(const char* name);
}

namespace quor::guest {

inline constexpr uint64_t kTimebaseFrequency = 50'000'000;

// ---- The executable ----
// The whole file "default.xex" is loaded at kImageBase. It starts with these big-endian words; the
// rest is the game's. The main thread runs the entry point, which must be in the image's function
// table. The title ends when it returns.
inline constexpr uint32_t kXexMagic = 0x58455832;  // "XEX2"
inline constexpr uint32_t kXexMagicOffset = 0;
inline constexpr uint32_t kXexTitleIdOffset = 4;
inline constexpr uint32_t kXexEntryPointOffset = 8;
inline constexpr uint32_t kXexHeaderSize = 12;

// ---- Kernel services ----
// Called as sarnfs_resolve_indirect(ServiceAddress(s))(ctx, base), with the arguments in r3, r4
// and r5 and the result in r3. No other register changes.
enum class Service : uint32_t {
  kAllocateVirtual,     // (bytes) -> address of zeroed pages, or 0
  kAllocatePhysical,    // (bytes, alignment, kWindowA/C/E) -> address in that window, or 0
  kFree,                // (address) -> 1, or 0 when nothing starts there
  kGetPhysicalAddress,  // (address) -> physical address, or 0xFFFFFFFF
  kCreateThread,        // (function address, its r3) -> handle of a running thread, or 0
  kCreateEvent,         // (manual reset, initially set) -> handle
  kSetEvent,            // (handle)
  kResetEvent,          // (handle)
  kWait,                // (event or thread handle, milliseconds or kWaitForever) -> WaitResult
  kCloseHandle,         // (handle)
  kSleep,               // (microseconds; 0 only yields) -> kWaitTimeout or kWaitTerminated
  kGetPadState,         // (user 0, address of a PadState) -> 0, or kPadNotConnected
  kTerminateTitle,      // () as when the window is closed
  kIsTitleTerminating,  // () -> 1 or 0
  kCount,
};
inline constexpr uint32_t kServiceBase = 0x80010000;
constexpr uint32_t ServiceAddress(Service service) {
  return kServiceBase + 4 * static_cast<uint32_t>(service);
}

// Threads are never killed. Once the title terminates, which it also does when the main thread
// returns, every wait and sleep ends at once with kWaitTerminated and every thread must return.
enum WaitResult : uint32_t {
  kWaitSignalled = 0,
  kWaitTerminated = 0xC0,
  kWaitTimeout = 0x102,
  kWaitBadHandle = 0xC0000008,
};
inline constexpr uint32_t kWaitForever = 0xFFFFFFFF;

// Every thread starts with r1 near the top of a guest stack of this size.
inline constexpr uint32_t kStackSize = 0x40000;

// Big-endian in guest memory. Neutral while the host keeps game input off.
struct PadState {
  uint32_t packet_number;
  uint16_t buttons;  // Up 1, down 2, left 4, right 8, Start 0x10, Back 0x20, A 0x1000 .. Y 0x8000.
  uint8_t left_trigger, right_trigger;
  int16_t left_x, left_y, right_x, right_y;  // Right and up are positive.
};
inline constexpr uint32_t kPadNotConnected = 1167;

// ---- The GPU ----
// MMIO registers; values are plain numbers, not swapped. Without a GPU plug-in nothing takes them:
// sarnfs_mmio_store returns false.
//
// Set-up: store the ring's base, then its size, which empties it. To submit ("kick"): append whole
// packets of big-endian words, which may wrap around the end, and store the index of the next free
// word. The GPU's thread executes them gpu_skip_rendering_lag_ms later, or at once while a game
// thread is in the host's GPU-fence wait. Keep one word free: equal indices mean an empty ring.
inline constexpr uint32_t kGpuRegisterBase = 0x7FC80000;
inline constexpr uint32_t kGpuRegisterBytes = 0x10000;
inline constexpr uint32_t kGpuRingBase = kGpuRegisterBase + 0x700;       // Physical address.
inline constexpr uint32_t kGpuRingWords = kGpuRegisterBase + 0x704;      // Any size.
inline constexpr uint32_t kGpuRingReadIndex = kGpuRegisterBase + 0x710;  // Load only.
inline constexpr uint32_t kGpuRingWriteIndex = kGpuRegisterBase + 0x714;
inline constexpr uint32_t kGpuSwapCount = kGpuRegisterBase + 0x718;  // Load only: swaps executed.

// The type-3 packets that have an effect. All other packets (types 0 to 3) are skipped by length.
enum class Pm4 : uint32_t {
  kNop = 0x10,
  kIndirectBuffer = 0x3F,  // physical address, words. Nested at most 4 deep.
  kFenceWrite = 0x58,      // ignored word, physical address | Endian, value
  kSwap = 0x64,            // physical address of the front buffer
};
enum Endian : uint32_t { kEndianNone, kEndian8In16, kEndian8In32, kEndian16In32 };

// The header of a type-3 packet that `data_words` (1 to 0x4000) words follow.
constexpr uint32_t Pm4Header(uint32_t opcode, uint32_t data_words) {
  return 0xC0000000 | (data_words - 1) << 16 | opcode << 8;
}
constexpr uint32_t Pm4Header(Pm4 opcode, uint32_t data_words) {
  return Pm4Header(static_cast<uint32_t>(opcode), data_words);
}
inline constexpr uint32_t kPm4Filler = 0x80000000;  // A type-2 packet: one word.

}  // namespace quor::guest
