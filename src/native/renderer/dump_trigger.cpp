/*
 * Holds a pending dump and, in shadow mode, a temporary override of the readback setting. Request
 * sets both deadlines, and IsDue, polled once a frame, acts on them.
 */
#include "native/renderer/dump_trigger.h"

#include <quor/cvar.h>

#include <utility>

#include "base/log.h"
#include "native/packet/native_mode.h"

namespace sarn::native {
namespace {

constexpr const char* kReadbackResolve = "readback_resolve";
constexpr uint64_t kShadowDumpDelay = 6;
constexpr uint64_t kShadowRestoreDelay = 16;

}  // namespace

void DumpTrigger::Request(uint64_t guest_frame) {
  dump_at_ = guest_frame;
  if (!ModeIsShadow()) return;
  // A second request during the override must not save "full" as the value to restore.
  if (saved_readback_resolve_.empty()) {
    saved_readback_resolve_ = quor::cvar::GetFlagByName(kReadbackResolve);
  }
  quor::cvar::SetFlagByName(kReadbackResolve, "full");
  quor::cvar::SetFlagByName("emu_draw_dump_window", "8");
  quor::cvar::SetFlagByName("emu_resolve_dump_frame", "-1");
  dump_at_ = guest_frame + kShadowDumpDelay;
  // A request at frame 100 dumps at 106 and restores at 116, ten frames after the dump.
  restore_at_ = guest_frame + kShadowRestoreDelay;
}

bool DumpTrigger::IsDue(uint64_t guest_frame) {
  if (!saved_readback_resolve_.empty() && guest_frame >= restore_at_) {
    quor::cvar::SetFlagByName(kReadbackResolve, std::exchange(saved_readback_resolve_, {}));
  }
  if (!dump_at_ || guest_frame < *dump_at_) return false;
  dump_at_.reset();
  SARN_LOG_INFO("[native] F9: dumping guest frame {}", guest_frame);
  return true;
}

}  // namespace sarn::native
