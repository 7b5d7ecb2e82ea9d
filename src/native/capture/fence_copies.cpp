/*
 * Keeps copied draw geometry in one arena per frame until the frame's packet takes it over. Copy()
 * fills the frame's entry, Install() swaps its arena into the packet and points draws at the
 * copies, and releasing a frame ends in Recycle(), which empties the entry and may keep it for a
 * later frame.
 */
#include "native/capture/fence_copies.h"

#include <utility>

#include "native/packet/draw_data.h"

namespace sarn::native {
namespace {

constexpr size_t kMaxSpares = 4;

// CopyGeometry() gives offsets within the frame's arena; the bit marks them as offsets into the
// packet's fence_arena.
GeometrySnapshot InFenceArena(GeometrySnapshot snapshot) {
  for (uint32_t& offset : snapshot.stream_snapshot_offsets) offset |= kFenceArenaBit;
  snapshot.index_snapshot_offset |= kFenceArenaBit;
  return snapshot;
}

}  // namespace

std::optional<uint32_t> FenceCopies::Copy(const PendingCopy& pending,
                                          const PhysicalMemory& memory) {
  FrameCopies& frame = CopiesOf(pending.frame);
  const uint32_t size_before = frame.arena.size();
  const auto snapshot =
      CopyGeometry(WithoutStreams(pending.geometry, pending.unread_streams), memory, frame.arena);
  // No entry is added, so Install() leaves this draw's snapshot alone.
  if (!snapshot) return std::nullopt;
  frame.copies.push_back({pending.draw, *snapshot});
  return frame.arena.size() - size_before;
}

FenceCopies::FrameCopies& FenceCopies::CopiesOf(uint64_t frame) {
  const auto [entry, is_new] = frames_.try_emplace(frame);
  if (is_new && !spares_.empty()) {
    entry->second = std::move(spares_.back());
    spares_.pop_back();
  }
  return entry->second;
}

void FenceCopies::Install(FramePacket& packet) {
  packet.fence_arena.Truncate(0);
  if (const auto found = frames_.find(packet.frame); found != frames_.end()) {
    // The entry is left with the packet's emptied arena, which ReleaseThrough() below recycles.
    std::swap(packet.fence_arena, found->second.arena);
    for (const FenceCopy& copy : found->second.copies) {
      if (copy.draw >= packet.draws.size()) continue;
      GeometrySnapshot& snapshot = packet.draws[copy.draw];
      // A draw that already has a snapshot keeps it.
      if (snapshot.snapshot_vertices == 0) snapshot = InFenceArena(copy.snapshot);
    }
  }
  ReleaseThrough(packet.frame);
}

// The map is ordered by frame: with 5, 6 and 8 held, 6 releases the first two.
void FenceCopies::ReleaseThrough(uint64_t frame) {
  while (!frames_.empty() && frames_.begin()->first <= frame) Recycle(frames_.begin());
}

void FenceCopies::Release(uint64_t frame) {
  if (const auto found = frames_.find(frame); found != frames_.end()) Recycle(found);
}

void FenceCopies::Recycle(std::map<uint64_t, FrameCopies>::iterator frame) {
  FrameCopies& released = frame->second;
  released.arena.Truncate(0);
  released.copies.clear();
  if (spares_.size() < kMaxSpares) spares_.push_back(std::move(released));
  frames_.erase(frame);
}

}  // namespace sarn::native
