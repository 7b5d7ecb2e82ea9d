/*
 * Keeps one call order across four kinds of record. Each Add() goes through Append(), which puts
 * the record in its kind's vector and its index in `commands`; a reader follows the commands to
 * the records.
 */
#include "native/packet/frame_packet.h"

namespace sarn::native {
namespace {

template <typename Record>
Record& Append(std::vector<Command>& commands, CommandKind kind, std::vector<Record>& records,
               const Record& record, uint32_t ring_position) {
  // The size before the record is added is its index, so the command goes first: the third draw
  // gets index 2.
  commands.push_back({kind, static_cast<uint32_t>(records.size()), ring_position});
  return records.emplace_back(record);
}

}  // namespace

DrawCommand& FramePacket::Add(const DrawCommand& draw, uint32_t ring_position) {
  return Append(commands, CommandKind::kDraw, draws, draw, ring_position);
}

ClearCommand& FramePacket::Add(const ClearCommand& clear, uint32_t ring_position) {
  return Append(commands, CommandKind::kClear, clears, clear, ring_position);
}

ResolveCommand& FramePacket::Add(const ResolveCommand& resolve, uint32_t ring_position) {
  return Append(commands, CommandKind::kResolve, resolves, resolve, ring_position);
}

QueryCommand& FramePacket::Add(const QueryCommand& query, uint32_t ring_position) {
  return Append(commands, CommandKind::kQuery, queries, query, ring_position);
}

void FramePacket::Clear() {
  frame = 0;
  commands.clear();
  draws.clear();
  clears.clear();
  resolves.clear();
  queries.clear();
  // Offsets start from 0 again, so none from the previous frame may be kept.
  arena.Truncate(0);
  fence_arena.Truncate(0);
  front_buffer = 0;
}

}  // namespace sarn::native
