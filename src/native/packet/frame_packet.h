#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "native/packet/byte_arena.h"
#include "native/packet/commands.h"
#include "native/xenos/registers.h"

namespace sarn::native {

// Everything that the game drew between two swaps, in a form that can be executed after the game
// has moved on. A packet has one owner at a time: it is moved, never copied, and recycled with its
// storage.
struct FramePacket {
  uint64_t frame = 0;
  // In call order. A record that no command names was recorded into a command buffer, or dropped.
  std::vector<Command> commands;
  std::vector<DrawCommand> draws;
  std::vector<ClearCommand> clears;
  std::vector<ResolveCommand> resolves;
  std::vector<QueryCommand> queries;
  ByteArena arena;            // Guest data copied at the calls.
  ByteArena fence_arena;      // Geometry copied later, at GPU fences.
  uint32_t front_buffer = 0;  // The guest texture object passed to Swap.

  // Appends a record with its command. The reference is valid until the next one of its kind.
  DrawCommand& Add(const DrawCommand& draw, uint32_t ring_position = 0);
  // A draw made in place from the arguments of a DrawCommand constructor. Inlined: capture makes
  // one at every draw.
  template <typename... Arguments>
  [[gnu::always_inline]] DrawCommand& AddDraw(uint32_t ring_position,
                                              const Arguments&... arguments) {
    commands.push_back({CommandKind::kDraw, static_cast<uint32_t>(draws.size()), ring_position});
    return draws.emplace_back(arguments...);
  }
  ClearCommand& Add(const ClearCommand& clear, uint32_t ring_position = 0);
  ResolveCommand& Add(const ResolveCommand& resolve, uint32_t ring_position = 0);
  QueryCommand& Add(const QueryCommand& query, uint32_t ring_position = 0);

  // Empties the packet and keeps its storage.
  void Clear();

  // The bytes at an arena offset, in either arena; empty when they do not lie inside it.
  std::span<const uint8_t> Bytes(uint32_t offset, uint64_t bytes) const {
    return ArenaOf(offset).Range(offset & ~kFenceArenaBit, bytes);
  }
  // Unchecked, for the fixed-size blocks of a command, which capture always writes whole.
  const uint8_t* At(uint32_t offset) const {
    return ArenaOf(offset).data() + (offset & ~kFenceArenaBit);
  }
  xenos_regs::RegisterImage Registers(uint32_t regs_offset) const {
    return xenos_regs::RegisterImage(At(regs_offset));
  }

 private:
  const ByteArena& ArenaOf(uint32_t offset) const {
    return offset & kFenceArenaBit ? fence_arena : arena;
  }
};

}  // namespace sarn::native
