/*
 * Passes packets between threads under one mutex, with one condition variable for space and one
 * for packets. Used packets return as cleared spares, which saves allocating their storage anew.
 * Once closed_ is set, Push refuses packets and the queue stays empty.
 */
#include "native/renderer/packet_queue.h"

namespace sarn::native {

bool PacketQueue::Push(FramePacket&& packet) {
  std::unique_lock lock(mutex_);
  space_ready_.wait(lock, [&] { return closed_ || packets_.size() < kDepth; });
  // Tested before the queue is used, since a wait can also end because of Close.
  if (closed_) {
    ++dropped_;
    KeepAsSpare(std::move(packet));
    return false;
  }
  packets_.push_back(std::move(packet));
  lock.unlock();
  packet_ready_.notify_one();
  return true;
}

std::optional<FramePacket> PacketQueue::Pop() {
  std::unique_lock lock(mutex_);
  packet_ready_.wait(lock, [&] { return closed_ || !packets_.empty(); });
  if (packets_.empty()) return std::nullopt;
  std::optional<FramePacket> packet = std::move(packets_.front());
  packets_.pop_front();
  lock.unlock();
  space_ready_.notify_one();
  return packet;
}

void PacketQueue::Recycle(FramePacket&& packet) {
  const std::lock_guard lock(mutex_);
  KeepAsSpare(std::move(packet));
}

void PacketQueue::KeepAsSpare(FramePacket&& packet) {
  // The caller must hold mutex_. With four spares kept, the packet is left untouched in the
  // caller's hands.
  if (spares_.size() >= kMaxSpares) return;
  packet.Clear();
  spares_.push_back(std::move(packet));
}

FramePacket PacketQueue::TakeSpare() {
  const std::lock_guard lock(mutex_);
  if (spares_.empty()) return {};
  FramePacket packet = std::move(spares_.back());
  spares_.pop_back();
  return packet;
}

std::optional<uint64_t> PacketQueue::Close() {
  const std::lock_guard lock(mutex_);
  closed_ = true;
  packet_ready_.notify_all();
  space_ready_.notify_all();
  if (packets_.empty()) return std::nullopt;
  // Read before the clear. With frames 7 and 8 queued, Close returns 8 and adds 2 to dropped_.
  const uint64_t newest = packets_.back().frame;
  dropped_ += packets_.size();
  packets_.clear();
  return newest;
}

size_t PacketQueue::queued() const {
  const std::lock_guard lock(mutex_);
  return packets_.size();
}

uint64_t PacketQueue::dropped() const {
  const std::lock_guard lock(mutex_);
  return dropped_;
}

}  // namespace sarn::native
