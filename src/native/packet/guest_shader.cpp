/*
 * Builds shader names and the lists of float constants that draws point at. FromBitmap() turns a
 * bitmap into runs, while All() and None() each return one shared record.
 */
#include "native/packet/guest_shader.h"

#include <fmt/core.h>

namespace sarn::native {

std::string_view StageName(ShaderStage stage) { return stage == ShaderStage::kPixel ? "ps" : "vs"; }

std::string ShaderName(ShaderStage stage, uint64_t hash) {
  return fmt::format("{}_{:016X}", StageName(stage), hash);
}

ConstantUse ConstantUse::FromBitmap(const std::array<uint64_t, 4>& bits) {
  constexpr uint32_t kLargestBridgedGap = 2;
  ConstantUse use;
  for (uint16_t i = 0; i < kFloatConstants; ++i) {
    if ((bits[i / 64] >> (i % 64) & 1) == 0) continue;
    // `use.count` is one past the last marked constant, so the difference is the gap. Constants 0
    // and 3 give the one run {0, 4}; 0 and 4 give {0, 1} and {4, 1}.
    if (use.runs.empty() || i - use.count > kLargestBridgedGap) use.runs.push_back({i, 0});
    use.count = i + 1u;
    use.runs.back().count = static_cast<uint16_t>(use.count - use.runs.back().start);
  }
  return use;
}

// Both records are never destroyed: threads that read packets may outlive static destructors.
const ConstantUse& ConstantUse::All() {
  static const ConstantUse& all = *new ConstantUse{kFloatConstants, {{0, kFloatConstants}}};
  return all;
}

const ConstantUse& ConstantUse::None() {
  static const ConstantUse& none = *new ConstantUse;
  return none;
}

}  // namespace sarn::native
