#pragma once

#include <array>
#include <bitset>
#include <cstdint>

#include "native/packet/commands.h"

namespace sarn::native {

using ConstantBlock = std::array<uint8_t, kConstantBlockBytes>;

// Float constants that the game writes straight into the command buffer. They never reach the
// device's own copy, and override it until the game sets or flushes the same constants.
// Game's Direct3D thread only.
class InlineConstants {
 public:
  // The game fills `data` after its call has returned, so it is read only at the next call of any
  // of these functions.
  void BeginUpload(ShaderStage stage, uint32_t start, uint32_t count, const uint8_t* data);
  void CompleteUpload() {
    if (pending_.data) CopyUpload();
  }

  void OnSet(ShaderStage stage, uint32_t start, uint32_t count);
  // Bit 63 - i of `mask` stands for constants 4i to 4i + 3.
  void OnFlush(ShaderStage stage, uint64_t mask);

  // The constants in force, valid inside the runs of `use`: `device_constants` itself, or `scratch`
  // when some are overridden.
  const uint8_t* Resolve(ShaderStage stage, const uint8_t* device_constants, const ConstantUse& use,
                         ConstantBlock& scratch) {
    CompleteUpload();
    const Bank& bank = BankOf(stage);
    return bank.any ? Overlay(bank, device_constants, use, scratch) : device_constants;
  }

 private:
  struct Bank {
    ConstantBlock values{};
    std::bitset<kFloatConstants> overridden;
    bool any = false;  // overridden.any(), read at every draw.
  };
  struct Upload {
    const uint8_t* data = nullptr;
    ShaderStage stage = ShaderStage::kVertex;
    uint32_t start = 0;
    uint32_t count = 0;
  };

  Bank& BankOf(ShaderStage stage) { return banks_[static_cast<size_t>(stage)]; }
  void CopyUpload();
  static const uint8_t* Overlay(const Bank& bank, const uint8_t* device_constants,
                                const ConstantUse& use, ConstantBlock& scratch);

  std::array<Bank, 2> banks_;
  Upload pending_;
};

}  // namespace sarn::native
