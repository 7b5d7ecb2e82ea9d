#pragma once

#include <array>
#include <vector>

#include "fuzz/frames/choices.h"
#include "tests/native/backend/support/guest_heap.h"
#include "tests/native/backend/support/packet_builder.h"

namespace sarn::fuzz {

// Turns choices into the packets of a game gone wrong. What capture guarantees stays true (blocks
// of registers are whole, counts fit their arrays); what it passes on from the game may be
// anything. Addresses and sizes mostly come from short lists, so that commands meet each other's
// targets, textures and buffers.
class FrameWriter {
 public:
  static constexpr uint32_t kPoolBytes = 1 << 20;

  // `pool` is the physical address of kPoolBytes of the heap.
  FrameWriter(Choices& choices, test::GuestHeap& heap, uint32_t pool,
              std::span<const test::Shaders> shaders);

  // Valid until the next call.
  native::FramePacket& NextFrame();

 private:
  void SetSurface();
  void SetRegister();
  void SetTexture();
  void WriteGuestMemory();
  void Draw();
  void DrawAgain();
  void Clear();
  void Resolve();
  void Query();

  void ChooseDeclaration(native::DrawCommand& draw);
  void ChooseBuffers(native::DrawCommand& draw);
  void ChooseCopies(native::DrawCommand& draw);
  game::FetchConstant Texture();
  game::FetchConstant NewTexture();
  uint32_t Address();
  uint32_t EdramBase();
  test::Rect Rect();

  Choices& choose_;
  test::GuestHeap& heap_;
  const uint32_t pool_;
  const std::span<const test::Shaders> shaders_;
  test::PacketBuilder builder_{64, 64};
  std::vector<game::FetchConstant> textures_;
  std::vector<native::DrawCommand> guest_draws_;  // Those that need nothing of their packet.
};

}  // namespace sarn::fuzz
