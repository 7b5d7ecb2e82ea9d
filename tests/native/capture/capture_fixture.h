/*
 * Runs a hooked game against a collector that stands in for the renderer, and decodes the packets
 * that pass between them. A test draws through game_, the capture hooks gather the commands, and
 * Swap ends the frame and hands back the packet that reached renderer_. The static helpers then
 * turn a packet's commands, copied bytes and constants into values that a matcher can compare.
 * Swap reads the last collected packet, so it needs the collector attached and not stopped.
 */
#pragma once

#include <gmock/gmock.h>
#include <quor/graphics/skip_rendering.h>

#include <deque>
#include <string>
#include <vector>

#include "support/bytes.h"
#include "tests/native/capture/hooked_game.h"
#include "tests/support/log_lines.h"
#include "tests/support/scoped_cvar.h"

namespace sarn::test {

using namespace native;
using game::ConstantBank;
using game::Primitive;
using game::Register;
using testing::ElementsAre;
using testing::ElementsAreArray;
using testing::IsEmpty;
using testing::SizeIs;

// Stands where the renderer would, and keeps what it is given.
struct PacketCollector : PacketConsumer {
  void NoteGuestSwap(uint64_t frame) override { noted.push_back(frame); }
  bool Submit(FramePacket&& packet) override {
    // A refused packet is not moved from, so the caller still owns its frame when it gets false.
    if (!stopped) packets.push_back(std::move(packet));
    return !stopped;
  }
  FramePacket TakeSpare() override {
    if (spares.empty()) return {};
    FramePacket spare = std::move(spares.front());
    spares.pop_front();
    return spare;
  }
  void WaitForGuestSwap() override { ++paced_swaps; }
  void OnShaderCreated(std::span<const uint8_t>, uint64_t hash, ShaderStage stage) override {
    shaders.push_back(ShaderName(stage, hash));
  }

  bool stopped = false;
  // A deque, because push_back leaves references to its elements valid: a test may hold the packet
  // of one swap while later swaps add theirs.
  std::deque<FramePacket> packets;
  std::deque<FramePacket> spares;  // Handed out first, as they are.
  std::vector<uint64_t> noted;
  uint32_t paced_swaps = 0;
  std::vector<std::string> shaders;
};

// A game in mode "on", ready to draw from a buffer of sixteen 4-byte vertices.
class CaptureFixture : public testing::Test {
 protected:
  static constexpr guest_shader::Shader kVertexSource = {guest_shader::Stage::kVertex,
                                                         "oPos = c0 + c1 + c250;"};
  static constexpr guest_shader::Shader kPixelSource = {guest_shader::Stage::kPixel, "oC0 = c3;"};

  explicit CaptureFixture(bool with_gpu = false, Clock& clock = Clock::Steady())
      : game_(with_gpu, clock) {
    // Attached before the shaders are created, so that both are already in renderer_.shaders when
    // a test begins.
    AttachPacketConsumer(&renderer_);
    vertex_shader_ = game_->CreateShader(kVertexSource);
    pixel_shader_ = game_->CreateShader(kPixelSource);
    game_->SetVertexShader(vertex_shader_);
    game_->SetPixelShader(pixel_shader_);
    // Offset 0 and stride 4: a vertex is a single word, so vertex i lies 4 * i bytes into the
    // buffer.
    game_->SetStreamSource(0, vertices_, 0, 4);
    FillVertices(100);
  }
  ~CaptureFixture() override { AttachPacketConsumer(nullptr); }

  void Store(uint32_t address, const std::vector<uint32_t>& words) {
    for (uint32_t i = 0; i < words.size(); ++i) game_.guest().Store(address + 4 * i, words[i]);
  }
  // Vertex i becomes first + i.
  void FillVertices(uint32_t first) {
    for (uint32_t i = 0; i < 16; ++i) game_.guest().Store(vertices_.data + 4 * i, first + i);
  }
  game::Buffer BindIndices(const std::vector<uint32_t>& words) {
    const game::Buffer buffer = game_->CreateIndexBuffer(4 * words.size());
    Store(buffer.data, words);
    game_->SetIndices(buffer);
    return buffer;
  }
  // One triangle without indices: Draw(2) reads vertices 2 to 4, which are 102 to 104 after the
  // first fill.
  void Draw(uint32_t start = 0) { game_->Draw(Primitive::kTriangles, start, 3); }

  // What the command processor does when it comes to a fence; returns what it would write.
  uint32_t WriteFence(uint32_t value, uint32_t endian = 2) {
    return quor_skip_rendering_fence(game::Physical(game_->fence_address()), value, endian);
  }
  void PassFence() { WriteFence(game_->InsertFence()); }

  FramePacket& Swap() {
    game_->Swap(game_->front_buffer());
    return renderer_.packets.back();
  }

  // A letter for each command, and for a draw its start: "C D0 D3 R".
  static std::string Outline(const FramePacket& packet) {
    std::string outline;
    for (const Command& command : packet.commands) {
      if (!outline.empty()) outline += ' ';
      // The letter is picked by the enum's value, so the string has to keep the order of
      // CommandKind.
      outline += "DCRQ"[static_cast<int>(command.kind)];
      if (command.kind == CommandKind::kDraw) {
        outline += std::to_string(packet.draws.at(command.index).start);
      }
    }
    return outline;
  }
  // Reads big-endian words, as the guest keeps them. The size has to be a multiple of four, since
  // each step takes a whole word.
  static std::vector<uint32_t> Words(const FramePacket& packet, uint32_t offset, uint32_t bytes) {
    const std::span<const uint8_t> block = packet.Bytes(offset, bytes);
    std::vector<uint32_t> words;
    for (size_t i = 0; i < block.size(); i += 4) words.push_back(LoadBig<uint32_t>(&block[i]));
    return words;
  }
  // The first stream's copy; empty when the draw reads guest memory.
  static std::vector<uint32_t> CopiedVertices(const FramePacket& packet, const DrawCommand& draw) {
    return Words(packet, draw.stream_snapshot_offsets[0], 4 * draw.snapshot_vertices);
  }
  static float ConstantX(const FramePacket& packet, uint32_t slot, uint32_t index) {
    return LoadBig<float>(packet.At(slot) + 16 * index);
  }

  // The order of these members matters: the mode is on and the log is listening before the game
  // exists, and vertices_ is created through game_.
  ScopedCvar mode_{"sarn_native", "on"};
  LogLines log_;
  PacketCollector renderer_;
  HookedGame game_;
  CaptureFeedback& feedback_ = ProcessCaptureFeedback();
  game::Buffer vertices_ = game_->CreateVertexBuffer(64);
  game::Shader vertex_shader_;
  game::Shader pixel_shader_;
};

}  // namespace sarn::test
