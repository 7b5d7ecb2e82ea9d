#pragma once

#include <gmock/gmock.h>

#include <vector>

#include "native/backend/watch/write_watch.h"
#include "native/xenos/primitives.h"
#include "tests/native/backend/support/backend_harness.h"

namespace sarn::test {

using Type = game::VertexType;
using Usage = game::VertexUsage;

inline constexpr Rect kSquare = {16, 8, 48, 40};
inline constexpr Rect kScreen = {0, 0, 1280, 720};

// A backend with one host's defaults, and a frame for it.
class Scene : public testing::TestWithParam<platform::Host> {
 protected:
  static BackendHarness::Options ForScene(BackendHarness::Options options) {
    options.host = GetParam();
    options.check_synchronization = true;
    return options;
  }

  explicit Scene(BackendHarness::Options options = {}) : harness_(ForScene(std::move(options))) {
    // The write watch vouches for nothing until it has seen a write.
    if (native::write_watch::Enabled()) native::write_watch::Touch(0, 1);
    frame_.SetShaders(harness_.SolidShaders());
    frame_.SetPixelConstant(0, ColorOf(kRed));
    Clear();
  }

  void Clear() { frame_.Clear(kClearColor | kClearDepth | kClearStencil, kBlack); }
  // The next frame starts cleared.
  Picture Show() {
    Picture picture = harness_.Show(frame_);
    Clear();
    return picture;
  }

  // The corners of a strip over the rectangle, as kFloat2 positions with `stride` bytes each.
  std::vector<uint8_t> Corners(Rect rect, uint32_t stride = 8) const {
    std::vector<uint8_t> bytes(4 * stride);
    for (uint32_t i = 0; i < 4; ++i) {
      const Float4 clip = frame_.Clip(i % 2 ? rect.x2 : rect.x1, i / 2 ? rect.y2 : rect.y1);
      game::VertexPacker(&bytes[i * stride]).Put(Type::kFloat2, clip[0], clip[1]);
    }
    return bytes;
  }

  native::StreamDesc GuestStream(const std::vector<uint8_t>& bytes, uint32_t stride) {
    return {harness_.guest().Store(bytes), static_cast<uint32_t>(bytes.size()), 0, stride, 2};
  }

  // The rectangle from a vertex buffer in guest memory, as a strip or a rect list.
  native::DrawCommand GuestRect(Rect rect, uint32_t primitive = native::kTriangleStrip) {
    native::DrawCommand draw;
    Declare(draw, {{0, 0, Type::kFloat2, Usage::kPosition}});
    draw.primitive = primitive;
    draw.count = primitive == native::kRectList ? 3 : 4;
    draw.streams[0] = GuestStream(Corners(rect), 8);
    return draw;
  }

  BackendHarness harness_;
  PacketBuilder frame_;
};

inline std::vector<uint8_t> PackIndices(const std::vector<uint32_t>& indices, bool index32) {
  std::vector<uint8_t> bytes(indices.size() * (index32 ? 4 : 2));
  game::VertexPacker packer(bytes.data());
  for (const uint32_t index : indices) index32 ? packer.Index32(index) : packer.Index16(index);
  return bytes;
}

}  // namespace sarn::test
