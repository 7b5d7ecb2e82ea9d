#pragma once

#include <bit>
#include <vector>

#include "tests/native/backend/draw/scene.h"
#include "tests/support/log_lines.h"

namespace sarn::test {

inline constexpr uint32_t kYellow = 0xFFFFFF00;

// Colour formats of render targets.
inline constexpr uint32_t kTargetGamma = 1, kTargetFixed10 = 2, kTargetFloat10 = 3;
inline constexpr uint32_t kTargetFixed16 = 5, kTargetHalf2 = 6, kTargetHalf4 = 7, kTargetFloat = 14;
inline constexpr uint32_t kFloatDepth = 1 << 16;

// As the bytes of an 8:8:8:8 texel.
constexpr uint32_t Texel(uint32_t argb) { return std::rotr(ByteSwap(argb), 8); }

inline uint32_t AddressOf(const game::FetchConstant& fetch) { return fetch.words[1] & ~0xFFFu; }

inline native::ResolveCommand& Place(native::ResolveCommand& resolve, Rect source, int32_t x,
                                     int32_t y) {
  resolve.src_rect = source;
  resolve.dest_x = x;
  resolve.dest_y = y;
  resolve.has_src_rect = resolve.has_dest_point = true;
  return resolve;
}

// A Scene whose frames start empty, with a shader that shows the texture of slot 0.
class ResourceScene : public Scene {
 protected:
  explicit ResourceScene(BackendHarness::Options options = {}) : Scene(options) {
    frame_.Restart();
  }

  // Too narrow to be scaled, and cheap to draw.
  void UseSmallSurface() { frame_.SetSurface(64, 64); }
  Picture Show(uint32_t width = 64, uint32_t height = 64) {
    return harness_.Show(frame_, width, height);
  }

  void DrawTexture(const game::FetchConstant& texture, Rect rect, Shaders shaders = {}) {
    frame_.SetShaders(shaders.pixel != 0 ? shaders : textured_);
    frame_.SetTexture(0, texture);
    frame_.DrawRect(rect);
    frame_.SetTexture(0, {});
    frame_.SetShaders(solid_);
  }

  void Fill(Rect rect, Float4 color) {
    frame_.SetPixelConstant(0, color);
    frame_.DrawRect(rect);
  }

  // Runs the frame to its end; null unless it presents.
  rhi::RenderTexture* Finish() {
    rhi::RenderTexture* presented = harness_.Submit(frame_.packet());
    harness_.Finish();
    frame_.Restart();
    return presented;
  }

  // Ends the frame with a resolve into a new texture of that format, and gives its first texel.
  template <typename Texel>
  Texel FirstResolved(game::TextureFormat format) {
    frame_.Present(harness_.NewTexture({format, 8, 8}));
    return harness_.gpu().ReadPixels<Texel>(*Finish()).at(0);
  }

  void RunEmptyFrames(uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) Finish();
  }

  const Shaders solid_ = harness_.SolidShaders();
  const Shaders textured_ = harness_.TexturedShaders();
  const LogLines log_;
};

}  // namespace sarn::test
