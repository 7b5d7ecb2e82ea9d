#pragma once

#include <cstdint>
#include <optional>

#include "native/capture/guest_space.h"
#include "native/packet/frame_packet.h"

namespace sarn::native {

// Where the game will write a user-pointer draw's data. Addresses are virtual.
struct UserData {
  uint32_t vertices = 0;
  uint32_t vertex_count = 0;
  uint32_t stride = 0;
  uint32_t indices = 0;  // 0 for a draw that is not indexed.
  bool index32 = false;
};

// A user-pointer draw that is recorded but still waits for its data, which the game writes after
// its call has returned. Game's Direct3D thread only.
class OpenUserDraw {
 public:
  // Makes the packet's last draw read from `data` in place of the bound buffers.
  void Open(FramePacket& packet, const GuestSpace& memory, const UserData& data);
  // Copies the data into the packet, if a draw is open. A draw whose data cannot be read or does
  // not fit is taken out of the frame.
  void Complete(FramePacket& packet) {
    if (open_) CopyData(packet);
  }
  void Forget() { open_.reset(); }

 private:
  struct OpenDraw {
    uint32_t index;
    GuestSpace memory;
    UserData data;
  };

  void CopyData(FramePacket& packet);

  std::optional<OpenDraw> open_;
};

}  // namespace sarn::native
