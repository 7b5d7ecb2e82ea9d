// The services that the game library imports from the host. Any guest thread may call them.
#include <fmt/format.h>
#include <quor/ppc/context.h>
#include <quor/runtime/services.h>

#include <atomic>
#include <cstdlib>
#include <string>

#include "base/guest_memory.h"
#include "base/log.h"

namespace {

using quor::runtime::MMIOHandler;
using quor::thread::global_critical_region;

// The external-interrupt bit of the guest's machine state register.
constexpr uint64_t kInterruptsEnabled = 0x8000;

enum TrapType : uint16_t {
  kPlainTrap = 0,
  kDebugPrint = 20,
  kBreakpoint = 22,
  kModuleNotification = 25,
  kDebugPrompt = 26,
};

// Enters minus leaves of the global lock. It changes only while the mutex is held.
std::atomic<int32_t> g_global_lock_depth = 0;

// The category is registered on the first call and reused afterwards; initialisation of a local
// static is thread-safe.
quor::LogCategoryId Cpu() {
  static const quor::LogCategoryId category = quor::RegisterLogCategory("cpu");
  return category;
}

// The text that a service trap points at. It is read only when the line is logged.
struct TrapText {
  const uint8_t* base;
  uint32_t address;
  uint16_t length;
};

}  // namespace

template <>
struct fmt::formatter<TrapText> : formatter<string_view> {
  // Reads exactly `length` bytes, so the guest's text needs no terminator. If any of them cannot
  // be read, the line is logged with an empty text.
  auto format(const TrapText& trap, format_context& context) const {
    std::string text(trap.length, '\0');
    const std::span bytes(reinterpret_cast<uint8_t*>(text.data()), text.size());
    if (!sarn::TryReadGuest(trap.base, trap.address, bytes)) text.clear();
    return formatter<string_view>::format(text, context);
  }
};

extern "C" {

// A load that CheckLoad does not accept yields 0, which the guest cannot tell from a register
// holding 0.
uint32_t sarnfs_mmio_load(uint32_t address) {
  uint32_t value = 0;
  return MMIOHandler::global_handler()->CheckLoad(address, &value) ? value : 0;
}

bool sarnfs_mmio_store(uint32_t address, uint32_t value) {
  return MMIOHandler::global_handler()->CheckStore(address, value);
}

uint64_t sarnfs_query_timebase() { return quor::chrono::Clock::QueryGuestTickCount(); }

PPCFunc* sarnfs_resolve_indirect(uint32_t address) {
  return quor::runtime::ResolveIndirectFunction(address);
}

void sarnfs_global_lock_enter() {
  global_critical_region::mutex().lock();
  ++g_global_lock_depth;
}

void sarnfs_global_lock_leave() {
  // Lowered before the unlock, so the next owner of the mutex sees the settled depth.
  --g_global_lock_depth;
  global_critical_region::mutex().unlock();
}

uint64_t sarnfs_global_lock_check() {
  // Taking the mutex waits until no other thread is inside, so a depth above 0 is the caller's
  // own. After two enters and one leave the depth is 1 and the result 0, meaning interrupts are
  // off.
  const std::lock_guard lock(global_critical_region::mutex());
  return g_global_lock_depth == 0 ? kInterruptsEnabled : 0;
}

void sarnfs_trap(PPCContext& ctx, uint8_t* base, uint32_t raw_type) {
  // Only the low 16 bits select the case: 0x10014 is handled as 20, a debug print.
  switch (const auto type = static_cast<uint16_t>(raw_type)) {
    case kPlainTrap:
    case kBreakpoint:
      return SARN_LOG_TO(Cpu(), kWarn, "tw/td trap hit (type {})", type);
    case kDebugPrint:
    case kDebugPrompt:
      // The guest passes the text's address in r3 and its length in the low 16 bits of r4.
      return SARN_LOG_TO(Cpu(), kDebug, "(service trap) {}",
                         TrapText{base, ctx.r3.u32, ctx.r4.u16});
    case kModuleNotification:
      return;
    default:
      return SARN_LOG_TO(Cpu(), kWarn, "Unknown trap type {}", type);
  }
}

[[noreturn]] void sarnfs_unimplemented(const char* name) {
  SARN_LOG_TO(Cpu(), kError, "{}", name);
  // abort skips the normal exit handlers, so the line above has to be flushed first.
  quor::FlushLogging();
  std::abort();
}

}  // extern "C"
