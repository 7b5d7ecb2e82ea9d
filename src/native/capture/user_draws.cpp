/*
 * Records user-pointer draws in two steps, since their data does not exist yet when the draw is
 * recorded. Open rewrites the packet's last draw and remembers its index and the guest addresses;
 * CopyData later moves the vertices and indices into the arena, or drops the draw.
 */
#include "native/capture/user_draws.h"

#include <utility>

namespace sarn::native {
namespace {

constexpr uint32_t kEndian8In32 = 2;

void Drop(FramePacket& packet, uint32_t index) {
  // Only the command goes. The entry in packet.draws stays, so the indices held by other commands
  // remain valid.
  std::erase_if(packet.commands, [index](const Command& command) {
    return command.kind == CommandKind::kDraw && command.index == index;
  });
}

}  // namespace

void OpenUserDraw::Open(FramePacket& packet, const GuestSpace& memory, const UserData& data) {
  DrawCommand& draw = packet.draws.back();
  draw.inline_data = true;
  draw.index32 = data.index32;
  draw.ib_address = draw.ib_size = 0;
  draw.streams[0] = {
      .size = data.vertex_count * data.stride, .stride = data.stride, .endian = kEndian8In32};
  open_ = {static_cast<uint32_t>(packet.draws.size() - 1), memory, data};
}

void OpenUserDraw::CopyData(FramePacket& packet) {
  // Emptying open_ first means that a dropped draw is not tried again.
  const auto [index, memory, data] = *std::exchange(open_, std::nullopt);
  DrawCommand& draw = packet.draws[index];
  const uint64_t vertex_bytes = uint64_t{data.vertex_count} * data.stride;
  const uint64_t index_bytes = draw.indexed ? uint64_t{draw.count} * draw.IndexBytes() : 0;
  // The vertex size is tested alone first, because adding the index size to a huge 64-bit product
  // could wrap to a small sum.
  if (!packet.arena.HasRoom(vertex_bytes) || !packet.arena.HasRoom(vertex_bytes + index_bytes)) {
    return Drop(packet, index);
  }
  const std::span<const uint8_t> vertices = memory.Readable(data.vertices, vertex_bytes);
  const std::span<const uint8_t> indices = memory.Readable(data.indices, index_bytes);
  if (vertices.size() != vertex_bytes || indices.size() != index_bytes) return Drop(packet, index);

  draw.inline_vertex_offset = *packet.arena.Append(vertices);
  draw.inline_vertex_bytes = static_cast<uint32_t>(vertex_bytes);
  if (!draw.indexed) return;
  draw.inline_index_offset = *packet.arena.Append(indices);
  draw.inline_index_bytes = static_cast<uint32_t>(index_bytes);
}

}  // namespace sarn::native
