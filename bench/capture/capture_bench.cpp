/*
 * Times a frame of 5000 indexed draws with capture on, against the game's own draws plus a bare
 * copy of the state that changed between them. A Recycler acts as the consumer: the packet it gets
 * in Submit() is emptied and handed back through TakeSpare(), so later frames can reuse its
 * storage. Both sides call ChangeState() before a draw, which keeps their workloads alike. After
 * the timed rounds one more frame runs, to check the allocation count and the number of draws
 * captured.
 */
#include <quor/cvar.h>
#include <quor/logging.h>

#include <cstring>
#include <vector>

#include "base/override.h"
#include "bench/bench.h"
#include "tests/native/capture/hooked_game.h"

SARN_IMPORT_GUEST_FUNCTION(83811030);  // DrawIndexed

namespace sarn::native {
namespace {

namespace word = game::device_word;

constexpr uint32_t kDraws = 5000;
constexpr uint32_t kDrawsPerMaterial = 4;
constexpr guest_shader::Shader kVertexShader = {guest_shader::Stage::kVertex,
                                                "oPos = cArray(0, 24, 0);"};
constexpr guest_shader::Shader kPixelShader = {guest_shader::Stage::kPixel,
                                               "oC0 = cArray(0, 8, 0);"};
// Equal to what the two shaders read, 24 and 8 constants, so that the floor copies no constants
// that the draws don't use.
constexpr uint32_t kVertexConstantBytes = 24 * kFloatConstantBytes;
constexpr uint32_t kPixelConstantBytes = 8 * kFloatConstantBytes;
constexpr uint32_t kPixelConstants = word::kFloatConstants + kConstantBlockBytes;

// Has every frame recorded at once, and gives its storage back.
class Recycler : public PacketConsumer {
 public:
  size_t draws() const { return draws_; }

 private:
  void NoteGuestSwap(uint64_t) override {}
  void WaitForGuestSwap() override {}
  void OnShaderCreated(std::span<const uint8_t>, uint64_t, ShaderStage) override {}
  FramePacket TakeSpare() override { return std::move(spare_); }
  bool Submit(FramePacket&& packet) override {
    // The count, the fence copies and the frame number are all read from the packet, so Clear()
    // has to come last.
    spare_ = std::move(packet);
    draws_ = spare_.draws.size();
    ProcessCaptureFeedback().ApplyFenceCopies(spare_);
    ProcessCaptureFeedback().FenceCopiesRecorded(spare_.frame);
    spare_.Clear();
    return true;
  }

  FramePacket spare_;
  size_t draws_ = 0;
};

// Every draw has its own place; every few have their own texture and colour.
void ChangeState(test::HookedGame& game, uint32_t draw) {
  const uint32_t device = game->device();
  // Constant 4 lies among the 24 that the vertex shader reads, so the vertex block differs at
  // every draw. The other two values change every fourth: draws 0 to 3 store 0, draw 4 stores 1.
  game.guest().Store(device + word::kFloatConstants + 4 * kFloatConstantBytes, draw);
  game.guest().Store(device + word::kFetchConstants + 4, draw / kDrawsPerMaterial);
  game.guest().Store(device + kPixelConstants, draw / kDrawsPerMaterial);
}

// Named and not inlined, so that bench/capture/instructions.py finds both sides.
[[gnu::noinline]] void CaptureFrame(test::HookedGame& game) {
  for (uint32_t draw = 0; draw < kDraws; ++draw) {
    ChangeState(game, draw);
    game->DrawIndexed(game::Primitive::kTriangles, 0, 0, 3000);
  }
  game->Swap(game->front_buffer());
}

// The frame after the timed ones, which bench/capture/instructions.py counts alone.
[[gnu::noinline]] void WarmFrame(test::HookedGame& game) { CaptureFrame(game); }

// The game's own draw, and a copy of the bytes that each draw reads where they changed.
[[gnu::noinline]] void FloorFrame(test::HookedGame& game, uint8_t* out) {
  const uint8_t* device = game.guest().At(game->device());
  const auto keep = [&](uint32_t field, uint32_t bytes, const uint8_t*& previous) {
    // `previous` points at the last copy in the output, not at the device, so a later store shows
    // up as a difference. With four draws per material, the fetch and pixel blocks are copied 1250
    // times a frame and the vertex block 5000 times.
    if (previous && std::memcmp(device + field, previous, bytes) == 0) return;
    previous = static_cast<uint8_t*>(std::memcpy(out, device + field, bytes));
    out += bytes;
  };
  const uint8_t *fetch = nullptr, *vertex = nullptr, *pixel = nullptr;
  for (uint32_t draw = 0; draw < kDraws; ++draw) {
    ChangeState(game, draw);
    game.guest().Call(__imp__sub_83811030, game->device(), game::Primitive::kTriangles, 0, 0, 3000);
    // Null again at each draw, so the registers are copied every time.
    const uint8_t* never_shared = nullptr;
    keep(word::kRegisters, xenos_regs::kImageBytes, never_shared);
    keep(word::kFetchConstants, kFetchBlockBytes, fetch);
    keep(word::kFloatConstants, kVertexConstantBytes, vertex);
    keep(kPixelConstants, kPixelConstantBytes, pixel);
  }
  bench::Keep(out);
}

void BindTypicalMesh(test::HookedGame& game) {
  using enum game::VertexType;
  using Usage = game::VertexUsage;
  const game::VertexElement elements[] = {{0, 0, kFloat3, Usage::kPosition},
                                          {0, 12, kDec3N, Usage::kNormal},
                                          {0, 16, kDec3N, Usage::kTangent},
                                          {0, 20, kHalf2, Usage::kTexCoord}};
  game->SetDeclaration(game->CreateDeclaration(elements));
  game->SetVertexShader(game->CreateShader(kVertexShader));
  game->SetPixelShader(game->CreateShader(kPixelShader));
  game->SetStreamSource(0, game->CreateVertexBuffer(24 * 1000), 0, 24);
  game->SetIndices(game->CreateIndexBuffer(6000));
}

SARN_BENCHMARK(capture_draw) {
  quor::cvar::SetFlagByName("log_level", "warn");
  quor::InitLoggingEarly();
  quor::cvar::SetFlagByName("sarn_native", "on");
  test::HookedGame game;
  Recycler recycler;
  AttachPacketConsumer(&recycler);
  BindTypicalMesh(game);

  std::vector<uint8_t> copies(kDraws * kConstantBlockBytes);
  const bench::Result result = bench::Compare(
      "ns/draw", kDraws, [&] { CaptureFrame(game); }, [&] { FloorFrame(game, copies.data()); },
      100);
  // Read after the timed rounds, so that buffers which grew in the first frames don't count.
  const uint64_t allocations = bench::Allocations();
  WarmFrame(game);
  bench::Require(bench::Allocations() == allocations, "a steady frame allocates nothing");
  bench::Require(recycler.draws() == kDraws, "every draw is captured");
  // The recycler is destroyed before the game, as it was declared after it, so the pointer to it
  // is taken back first.
  AttachPacketConsumer(nullptr);
  return result;
}

}  // namespace
}  // namespace sarn::native
