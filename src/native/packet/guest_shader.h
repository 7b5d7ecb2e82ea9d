// How capture, the renderer and the backend speak of a guest shader. A shader is identified by the
// XXH3-64 hash of the container that the game created it from.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace sarn::native {

enum class ShaderStage : uint8_t { kVertex, kPixel };

// "vs" or "ps".
std::string_view StageName(ShaderStage stage);
// The stem of the shader's files, such as "ps_0123456789ABCDEF".
std::string ShaderName(ShaderStage stage, uint64_t hash);

// The vertex shader of the game's tree leaves, which several diagnostics single out.
inline constexpr uint64_t kTreeLeafShaderHash = 0xAF15EF63BB4B093F;

inline constexpr uint32_t kFloatConstants = 256;
inline constexpr uint32_t kFloatConstantBytes = 16;

// The float constants that a shader reads. Records live as long as capture, so commands point at
// them, and two draws of the same shader hold the same pointer.
struct ConstantUse {
  struct Run {
    uint16_t start;
    uint16_t count;
    bool operator==(const Run&) const = default;
  };

  // Bit i % 64 of word i / 64 marks constant i. Gaps of up to two constants are bridged: copying
  // them costs less than another run.
  static ConstantUse FromBitmap(const std::array<uint64_t, 4>& bits);
  // For a shader whose constants are unknown.
  static const ConstantUse& All();
  // For a draw without a pixel shader.
  static const ConstantUse& None();

  uint32_t count = 0;     // One more than the highest constant read.
  std::vector<Run> runs;  // Ascending, not overlapping.
};

}  // namespace sarn::native
