#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "native/packet/commands.h"

namespace sarn::native {

// Explains why render passes begin, when SARN_NATIVE_PASS_STATS is set: counts them by reason, and
// now and then logs a whole frame's sequence of commands and passes. Render thread only.
class PassLog {
 public:
  explicit PassLog(bool enabled) : enabled_(enabled) {}

  // Ask these before composing a text: without them it would be thrown away.
  bool enabled() const { return enabled_; }
  bool logs_sequence() const { return logs_sequence_; }

  // A render pass begins.
  void PassBegin(std::string_view reason);

  // What last began or broke a pass, for the reason of the next one.
  const std::string& reason() const { return reason_; }
  void SetReason(std::string_view reason) {
    if (enabled_) reason_ = reason;
  }

  // The sequence's line for the resolve being executed.
  void DescribeResolve(std::string text) { resolve_text_ = std::move(text); }

  void StartFrame(uint64_t guest_frame);
  // After each command, while logs_sequence().
  void AddToSequence(CommandKind kind);
  void FinishFrame(uint64_t guest_frame);
  // Once per statistics period.
  void LogAndResetCounts();

 private:
  void WriteDrawCount();

  const bool enabled_;
  bool logs_sequence_ = false;
  std::string reason_ = "frame start";
  std::map<std::string, uint32_t, std::less<>> pass_kinds_;

  std::string sequence_;
  std::string pending_passes_;
  std::string resolve_text_;
  uint32_t unwritten_draws_ = 0;
};

}  // namespace sarn::native
