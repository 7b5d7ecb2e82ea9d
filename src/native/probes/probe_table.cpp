/*
 * Gathers per-function call facts in atomics and writes them out as CSV. A hit updates the
 * address, call count, callers, first arguments and shader-pointer mask as separate steps, so a
 * row read meanwhile may mix old and new fields. CountFrame drives the reports; each one replaces
 * the file with totals since the start, not since the last report.
 */
#include "native/probes/probe_table.h"

#include <fmt/format.h>

#include "base/guest_memory.h"
#include "support/files.h"

namespace sarn::native {
namespace {

constexpr auto kRelaxed = std::memory_order_relaxed;
constexpr std::chrono::seconds kReportInterval(10);

// Each look at an argument costs a system call.
constexpr uint32_t kExaminedCalls = 64;

// Small values are rejected before any load. A failed load counts as 0, which cannot match the
// magic.
bool PointsAtShaderContainer(const uint8_t* base, uint32_t value) {
  constexpr uint32_t kLowestPointer = 0x10000;
  constexpr uint32_t kContainerMagic = 0x102A11;
  return value >= kLowestPointer &&
         Bits<8, 24>(TryLoadGuest(base, value).value_or(0)) == kContainerMagic;
}

}  // namespace

void ProbeRecord::Hit(uint32_t address, const PPCContext& ctx, const uint8_t* base) {
  address_.store(address, kRelaxed);
  calls_.fetch_add(1, kRelaxed);
  NoteCaller(static_cast<uint32_t>(ctx.lr));
  const Arguments arguments{ctx.r3.u32, ctx.r4.u32, ctx.r5.u32, ctx.r6.u32, ctx.r7.u32, ctx.r8.u32};
  NoteFirstCall(arguments, ctx.f1.f64);
  NoteShaderArguments(arguments, base);
}

void ProbeRecord::NoteCaller(uint32_t caller) {
  for (std::atomic<uint32_t>& cell : callers_) {
    uint32_t held = cell.load(kRelaxed);
    // A failed exchange puts the winner's value in held, so the next test also catches another
    // thread having just stored this same caller. A fifth distinct caller finds no cell and is
    // dropped.
    if (held == 0 && cell.compare_exchange_strong(held, caller)) return;
    if (held == caller) return;
  }
}

void ProbeRecord::NoteFirstCall(const Arguments& arguments, double f1) {
  // The exchange lets exactly one call through, so the arguments and f1 come from the same call.
  if (captured_.exchange(true)) return;
  for (size_t i = 0; i < arguments.size(); ++i) first_arguments_[i].store(arguments[i], kRelaxed);
  first_f1_.store(f1, kRelaxed);
}

void ProbeRecord::NoteShaderArguments(const Arguments& arguments, const uint8_t* base) {
  if (shader_checks_.load(kRelaxed) >= kExaminedCalls) return;
  shader_checks_.fetch_add(1, kRelaxed);
  for (size_t i = 0; i < arguments.size(); ++i) {
    // Bits only accumulate: r3 and r5 seen as containers, even in different calls, give 0b101,
    // printed as 5.
    if (PointsAtShaderContainer(base, arguments[i])) shader_arguments_.fetch_or(1u << i, kRelaxed);
  }
}

std::string ProbeRecord::Row(uint64_t frames) const {
  const uint64_t calls = calls_;
  if (calls == 0) return {};
  // 150 calls in 60 frames give 2.50; zero frames give 0 instead of a division by zero.
  const double per_frame = frames ? static_cast<double>(calls) / static_cast<double>(frames) : 0;
  std::string row = fmt::format("{:08X},{},{:.2f},", address_.load(), calls, per_frame);
  for (const uint32_t caller : callers_) {
    if (caller != 0) row += fmt::format("{:08X} ", caller);
  }
  for (const uint32_t argument : first_arguments_) row += fmt::format(",{:08X}", argument);
  return row + fmt::format(",{:g},{:X}\n", first_f1_.load(), shader_arguments_.load());
}

ProbeReport::ProbeReport(std::span<const ProbeRecord> records, std::filesystem::path file,
                         Clock& clock)
    : records_(records), file_(std::move(file)), clock_(clock), last_(clock.Now()) {}

void ProbeReport::CountFrame() {
  ++frames_;
  const Clock::TimePoint now = clock_.Now();
  if (now - last_ <= kReportInterval) return;
  // Moved on before writing, so a file that cannot be opened is tried again only after another
  // interval.
  last_ = now;
  Write();
}

// In text mode, so that lines end as the platform's tools expect.
void ProbeReport::Write() const {
  CreateFolders(file_.parent_path());
  const File file = OpenFile(file_, "w");
  if (!file) return;
  std::fputs("addr,calls,per_frame,callers,r3,r4,r5,r6,r7,r8,f1,shader_args\n", file.get());
  for (const ProbeRecord& record : records_) std::fputs(record.Row(frames_).c_str(), file.get());
  std::fputs(fmt::format("# frames={}\n", frames_).c_str(), file.get());
}

}  // namespace sarn::native
