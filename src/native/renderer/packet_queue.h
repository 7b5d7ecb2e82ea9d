#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <vector>

#include "native/packet/frame_packet.h"

namespace sarn::native {

// Carries packets from the game to the render thread, and their storage back. Its depth bounds how
// far the game runs ahead. Any thread.
class PacketQueue {
 public:
  static constexpr size_t kDepth = 2;
  static constexpr size_t kMaxSpares = 4;

  // Blocks while the queue is full. False, with the packet recycled, once the queue is closed.
  bool Push(FramePacket&& packet);
  // Blocks while the queue is empty. Nothing once it is closed.
  std::optional<FramePacket> Pop();

  void Recycle(FramePacket&& packet);
  // A cleared packet with its storage, or a new one.
  FramePacket TakeSpare();

  // Releases every waiter and drops the queued packets. Returns the newest frame among those.
  std::optional<uint64_t> Close();

  size_t queued() const;
  uint64_t dropped() const;

 private:
  void KeepAsSpare(FramePacket&& packet);

  mutable std::mutex mutex_;
  std::condition_variable packet_ready_;
  std::condition_variable space_ready_;
  std::deque<FramePacket> packets_;
  std::vector<FramePacket> spares_;
  bool closed_ = false;
  uint64_t dropped_ = 0;
};

}  // namespace sarn::native
