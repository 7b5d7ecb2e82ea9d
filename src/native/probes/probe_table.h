// What the call probes have seen of each function of the game's Direct3D run time.
#pragma once

#include <quor/ppc/context.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

#include "base/clock.h"

namespace sarn::native {

// One function's calls. Any thread may count while another reports; nothing locks or allocates.
class ProbeRecord {
 public:
  void Hit(uint32_t address, const PPCContext& ctx, const uint8_t* base);

  // The record's line of the report; empty while there has been no call.
  std::string Row(uint64_t frames) const;

 private:
  using Arguments = std::array<uint32_t, 6>;  // r3 to r8.

  void NoteCaller(uint32_t caller);
  void NoteFirstCall(const Arguments& arguments, double f1);
  void NoteShaderArguments(const Arguments& arguments, const uint8_t* base);

  std::atomic<uint32_t> address_;
  std::atomic<uint64_t> calls_;
  std::array<std::atomic<uint32_t>, 4> callers_;  // In the order first seen; 0 is a free cell.
  std::atomic<bool> captured_;
  std::array<std::atomic<uint32_t>, 6> first_arguments_;
  std::atomic<double> first_f1_;
  std::atomic<uint32_t> shader_checks_;
  std::atomic<uint32_t> shader_arguments_;  // Bit i: r(3 + i) has pointed at a shader container.
};

// Rewrites a CSV file with the records, at most once in ten seconds. One thread only.
class ProbeReport {
 public:
  ProbeReport(std::span<const ProbeRecord> records, std::filesystem::path file, Clock& clock);

  void CountFrame();

 private:
  void Write() const;

  std::span<const ProbeRecord> records_;
  std::filesystem::path file_;
  Clock& clock_;
  Clock::TimePoint last_;
  uint64_t frames_ = 0;
};

}  // namespace sarn::native
