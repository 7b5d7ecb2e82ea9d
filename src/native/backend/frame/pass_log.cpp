/*
 * Counts render passes by reason and, for selected frames, builds a readable text of their
 * commands. PassBegin() runs while a command is recorded and AddToSequence() after it, so pass
 * lines wait in pending_passes_ until they can be placed before the command that caused them. Runs
 * of draws are gathered into one line, which WriteDrawCount() writes when something interrupts
 * them.
 */
#include "native/backend/frame/pass_log.h"

#include <fmt/format.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "base/log.h"
#include "native/backend/frame/cvars.h"
#include "native/backend/frame/statistics.h"

namespace sarn::native {
namespace {

constexpr uint64_t kSequenceInterval = 3000;

}  // namespace

void PassLog::PassBegin(std::string_view reason) {
  if (enabled_) ++pass_kinds_[std::string(reason)];
  if (logs_sequence_) pending_passes_ += fmt::format("  [pass: {}]\n", reason);
}

void PassLog::StartFrame(uint64_t guest_frame) {
  SetReason("frame start");
  const bool requested = SARN_GET(sarn_native_seqdiag) != 0;
  // The request is used up here, so it selects one frame rather than every later one.
  if (requested) quor::cvar::SetFlagByName("sarn_native_seqdiag", "0");
  logs_sequence_ =
      enabled_ && guest_frame != 0 && (requested || guest_frame % kSequenceInterval == 0);
}

void PassLog::AddToSequence(CommandKind kind) {
  switch (kind) {
    case CommandKind::kDraw:
      if (!pending_passes_.empty()) {
        // The waiting draws came before the new pass. If the third draw begins one, the text reads
        // "2 draws", then the pass, and the third draw opens a new count.
        WriteDrawCount();
        sequence_ += std::exchange(pending_passes_, {});
      }
      ++unwritten_draws_;
      break;
    case CommandKind::kClear:
      WriteDrawCount();
      sequence_ += "  clear\n";
      break;
    case CommandKind::kResolve:
      WriteDrawCount();
      sequence_ += fmt::format("{}  {}\n", std::exchange(pending_passes_, {}),
                               std::exchange(resolve_text_, {}));
      break;
    case CommandKind::kQuery:
      break;
  }
}

void PassLog::FinishFrame(uint64_t guest_frame) {
  if (!std::exchange(logs_sequence_, false)) return;
  WriteDrawCount();
  SARN_LOG_INFO("[native] PASSDIAG sequence of frame {}:\n{}", guest_frame, sequence_);
  sequence_.clear();
  pending_passes_.clear();
}

void PassLog::LogAndResetCounts() {
  std::vector<std::pair<uint32_t, std::string_view>> kinds;
  kinds.reserve(pass_kinds_.size());
  // The views point into the map's keys, so the map may be cleared only after the lines are
  // logged.
  for (const auto& [reason, count] : pass_kinds_) kinds.emplace_back(count, reason);
  std::ranges::sort(kinds, std::greater());
  for (const auto& [count, reason] : kinds) {
    SARN_LOG_INFO("[native]   PASSDIAG {:6.1f} per frame: {}", PerFrame(count), reason);
  }
  pass_kinds_.clear();
}

void PassLog::WriteDrawCount() {
  if (unwritten_draws_ == 0) return;
  sequence_ += fmt::format("  {} draws\n", std::exchange(unwritten_draws_, 0));
}

}  // namespace sarn::native
