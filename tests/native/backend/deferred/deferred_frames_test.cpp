#include "native/backend/deferred/deferred_list.h"
#include "tests/native/backend/support/backend_harness.h"

namespace sarn::test {
namespace {

// Clears, depth-tested draws in a query, a resolve and a draw that samples it.
Picture DrawScene(BackendHarness& harness, Shaders solid, Shaders textured) {
  const game::FetchConstant copy = harness.NewTexture({.width = 1280, .height = 720});
  PacketBuilder frame;
  frame.Clear(kClearColor | kClearDepth, kBlue);
  frame.SetShaders(solid);
  frame.Set(native::xenos_regs::kDepthControl, 0x16);
  frame.BeginQuery(1);
  for (int i = 0; i < 400; ++i) {
    const int x = i % 20 * 60, y = i / 20 * 32;
    frame.FillRect({x, y, x + 80, y + 40}, kBlack + i * 40503, i % 7 / 8.0f);
  }
  frame.EndQuery(1, 1);
  frame.Resolve(copy);
  frame.Set(native::xenos_regs::kDepthControl, 0);
  frame.SetShaders(textured);
  frame.SetTexture(0, copy);
  frame.DrawRect({640, 360, 1280, 720});
  return harness.Show(frame);
}

class DeferredFrames : public testing::TestWithParam<platform::Host> {};

TEST_P(DeferredFrames, GiveTheSamePixelsAlsoAcrossTheWrapOfTheBlocks) {
  BackendHarness harness({.host = GetParam(),
                          .cvars = {{"sarn_native_fetch_resolves", "true"}},
                          .color_input_attachments = true,
                          .check_synchronization = false});
  const Shaders solid = harness.SolidShaders(), textured = harness.TexturedShaders();
  const Picture direct = DrawScene(harness, solid, textured);
  ASSERT_EQ(direct.At(4, 4), kBlack);
  ASSERT_EQ(direct.At(1276, 4), kBlue);

  // A root descriptor is nothing to Vulkan and 40 bytes to the deferred list. So many leave 20 KB
  // of the last block, which is less than the scene needs.
  constexpr uint32_t kAlmostAllBlocks = 32 * (((1 << 20) - 16) / 40) - 500;
  native::DeferredCommandList deferred({});
  for (const uint32_t filler : {0u, kAlmostAllBlocks}) {
    harness.around_execute = [&](rhi::RenderCommandList& real, const auto& execute) {
      deferred.Begin(&real);
      for (uint32_t i = 0; i < filler; ++i) deferred.setGraphicsRootDescriptor({}, 0);
      execute(deferred);
      deferred.Finish();
    };
    EXPECT_EQ(DrawScene(harness, solid, textured), direct) << filler;
    EXPECT_EQ(harness.query_results.back(), harness.query_results.front());
  }
}

SARN_FOR_BOTH_HOSTS(DeferredFrames);

}  // namespace
}  // namespace sarn::test
