// Where the guest Direct3D run time keeps things: byte offsets of big-endian words in its objects,
// and the GPU registers that the device shadows.
#pragma once

#include <stdint.h>

namespace game {

namespace device_word {
inline constexpr uint32_t kDirtyConstants =
    0x00;                                        // Per stage, two words: a bit for four constants.
inline constexpr uint32_t kWritePointer = 0x30;  // Into the ring, or a command buffer.
inline constexpr uint32_t kWriteLimit = 0x34;
inline constexpr uint32_t kRing = 0x38;
inline constexpr uint32_t kParkedWritePointer = 0x3C;  // Not 0 while a command buffer is recorded.
inline constexpr uint32_t kUserData = 0x40;            // Scratch memory of user-pointer draws.
inline constexpr uint32_t kUserDataUsed = 0x44;
inline constexpr uint32_t kHasGpu = 0x48;
inline constexpr uint32_t kFetchConstants = 0x480;
inline constexpr uint32_t kFloatConstants = 0x780;  // The vertex stage's, then the pixel stage's.
inline constexpr uint32_t kRegisters = 0x2780;
inline constexpr uint32_t kFenceAddress = 0x2B10;
inline constexpr uint32_t kFenceValue = 0x2B1C;
inline constexpr uint32_t kDeclaration = 0x2FD0;
inline constexpr uint32_t kIndexBuffer = 0x320C;
inline constexpr uint32_t kRenderTargets = 0x3210;
inline constexpr uint32_t kDepthSurface = 0x3220;
inline constexpr uint32_t kStreams = 0x3224;
inline constexpr uint32_t kViewport = 0x32C0;
inline constexpr uint32_t kPixelShader = 0x330C;
inline constexpr uint32_t kVertexShader = 0x3310;
inline constexpr uint32_t kUserVertices = 0x3618;
inline constexpr uint32_t kUserIndices = 0x361C;
inline constexpr uint32_t kSize = 0x4000;
}  // namespace device_word

namespace buffer_word {
inline constexpr uint32_t kFlags = 0x00;
inline constexpr uint32_t kAddress = 0x18;
inline constexpr uint32_t kSize = 0x1C;  // A vertex buffer's has the endian mode in bits 0-1.
inline constexpr uint32_t kRecordedBytes = 0x20;  // Of a command buffer.
inline constexpr uint32_t kIndex32Flag = 0x80000000;
}  // namespace buffer_word

namespace declaration_word {
inline constexpr uint32_t kCount = 0x18;
inline constexpr uint32_t kElements = 0x34;
inline constexpr uint32_t kElementBytes = 12;
}  // namespace declaration_word

namespace texture_word {
inline constexpr uint32_t kFetchConstant = 0x1C;  // With virtual addresses.
}

namespace surface_word {
inline constexpr uint32_t kSurfaceInfo = 0x18;
inline constexpr uint32_t kTargetInfo = 0x1C;
}  // namespace surface_word

namespace shader_word {
inline constexpr uint32_t kMicrocode = 0x18;
inline constexpr uint32_t kMicrocodeBytes = 0x1C;
}  // namespace shader_word

namespace query_word {
inline constexpr uint32_t kDevice = 0x00;
inline constexpr uint32_t kType = 0x04;
inline constexpr uint32_t kFence = 0x08;
inline constexpr uint32_t kOcclusionType = 9;
}  // namespace query_word

inline constexpr uint32_t kUserDataBytes = 0x100000;
inline constexpr uint32_t kFetchConstantBytes = 24;
inline constexpr uint32_t kFetchSlots = 32;
inline constexpr uint32_t kConstantBytes = 16;
inline constexpr uint32_t kConstantsPerStage = 256;

enum class Register : uint32_t {
  kSurfaceInfo = 0x2000,
  kColorInfo0 = 0x2001,
  kDepthInfo = 0x2002,
  kColorInfo1 = 0x2003,
  kColorInfo2 = 0x2004,
  kColorInfo3 = 0x2005,
  kScissorTopLeft = 0x2011,
  kScissorBottomRight = 0x2012,
  kIndexOffset = 0x2102,
  kColorMask = 0x2104,
  kStencilReference = 0x210D,
  kAlphaReference = 0x210E,
  kViewportXScale = 0x210F,
  kViewportXOffset = 0x2110,
  kViewportYScale = 0x2111,
  kViewportYOffset = 0x2112,
  kViewportZScale = 0x2113,
  kViewportZOffset = 0x2114,
  kDepthControl = 0x2200,
  kBlendControl0 = 0x2201,
  kColorControl = 0x2202,
  kModeControl = 0x2205,
  kViewportControl = 0x2206,
  kEdramMode = 0x2208,
  kVertexControl = 0x2302,
  kVertexBooleans = 0x4900,
  kPixelBooleans = 0x4904,
};

// The register's offset in the device; 0 when the device does not shadow it.
constexpr uint32_t ShadowOffset(Register name) {
  constexpr uint32_t kRuns[][2] = {{0x4900, 64}, {0x2000, 19}, {0x2100, 21}, {0x2180, 5},
                                   {0x2200, 12}, {0x2280, 21}, {0x2300, 38}, {0x2380, 44}};
  uint32_t offset = device_word::kRegisters;
  for (const auto& [first, count] : kRuns) {
    const uint32_t index = static_cast<uint32_t>(name) - first;
    if (index < count) return offset + 4 * index;
    offset += 4 * count;
  }
  return 0;
}

}  // namespace game
