/*
 * Keeps, per shader stage, constant values with a flag each, and lays the flagged ones over the
 * device's constants when Resolve is called. An upload is first only noted, then copied by
 * CompleteUpload, which comes first in the other entry points so that effects land in call order.
 * Whoever changes the flags must recompute `any`, since the early returns and Resolve trust it.
 */
#include "native/capture/inline_constants.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <utility>

namespace sarn::native {
namespace {

constexpr uint32_t kConstantsPerFlushBit = 4;

uint32_t ClampedEnd(uint32_t start, uint32_t count) {
  // Summed in 64 bits: start 10 with count 0xFFFFFFFF would wrap to 9 and select nothing, but here
  // ends at kFloatConstants. A start beyond the limit gives an end below it, so the callers' loops
  // do not run.
  return static_cast<uint32_t>(std::min<uint64_t>(uint64_t{start} + count, kFloatConstants));
}

}  // namespace

void InlineConstants::BeginUpload(ShaderStage stage, uint32_t start, uint32_t count,
                                  const uint8_t* data) {
  CompleteUpload();
  pending_ = {data, stage, start, count};
}

void InlineConstants::CopyUpload() {
  // Clearing the pointer marks the upload as done, so CompleteUpload does nothing until the next
  // BeginUpload.
  const uint8_t* data = std::exchange(pending_.data, nullptr);
  Bank& bank = BankOf(pending_.stage);
  const uint32_t end = ClampedEnd(pending_.start, pending_.count);
  for (uint32_t i = pending_.start; i < end; ++i, data += kFloatConstantBytes) {
    std::memcpy(&bank.values[i * kFloatConstantBytes], data, kFloatConstantBytes);
    bank.overridden[i] = true;
  }
  bank.any = bank.overridden.any();
}

void InlineConstants::OnSet(ShaderStage stage, uint32_t start, uint32_t count) {
  CompleteUpload();
  Bank& bank = BankOf(stage);
  if (!bank.any) return;
  const uint32_t end = ClampedEnd(start, count);
  for (uint32_t i = start; i < end; ++i) bank.overridden[i] = false;
  bank.any = bank.overridden.any();
}

void InlineConstants::OnFlush(ShaderStage stage, uint64_t mask) {
  CompleteUpload();
  Bank& bank = BankOf(stage);
  if (!bank.any) return;
  for (; mask != 0; mask &= mask - 1) {
    // Bit 63 gives constants 0 to 3, bit 62 gives 4 to 7, and bit 0 gives 252 to 255.
    const uint32_t first = (63 - std::countr_zero(mask)) * kConstantsPerFlushBit;
    for (uint32_t i = first; i < first + kConstantsPerFlushBit; ++i) bank.overridden[i] = false;
  }
  bank.any = bank.overridden.any();
}

const uint8_t* InlineConstants::Overlay(const Bank& bank, const uint8_t* device_constants,
                                        const ConstantUse& use, ConstantBlock& scratch) {
  // Only the runs are filled; the rest of `scratch` keeps whatever it held.
  for (const ConstantUse::Run& run : use.runs) {
    for (uint32_t i = run.start; i < uint32_t{run.start} + run.count; ++i) {
      const uint8_t* source = bank.overridden[i] ? bank.values.data() : device_constants;
      const uint32_t offset = i * kFloatConstantBytes;
      std::memcpy(&scratch[offset], source + offset, kFloatConstantBytes);
    }
  }
  return scratch.data();
}

}  // namespace sarn::native
