#include "native/capture/command_buffers.h"

#include <algorithm>

#include "base/log.h"
#include "native/capture/pm4.h"
#include "support/bytes.h"

namespace sarn::native {
namespace {

constexpr size_t kLoggedBuffers = 24;

// Copies commands between packets with the arena blocks they refer to. A command whose blocks
// have no room is dropped.
class CommandCopier {
 public:
  CommandCopier(const FramePacket& source, FramePacket& target)
      : source_(source), target_(target) {}

  void Copy(const Command& command, uint32_t ring_position) {
    switch (command.kind) {
      case CommandKind::kDraw:
        return CopyRecord(source_.draws[command.index], ring_position);
      case CommandKind::kClear:
        return CopyRecord(source_.clears[command.index], ring_position);
      case CommandKind::kResolve:
        return CopyRecord(source_.resolves[command.index], ring_position);
      case CommandKind::kQuery:
        target_.Add(source_.queries[command.index], ring_position);
        return;
    }
  }

 private:
  template <typename Record>
  void CopyRecord(Record record, uint32_t ring_position) {
    const uint32_t arena_size = target_.arena.size();
    if (CopyBlocks(record)) {
      target_.Add(record, ring_position);
    } else {
      target_.arena.Truncate(arena_size);
    }
  }

  bool CopyBlocks(auto& record) { return CopyBlock(record.regs_offset, xenos_regs::kImageBytes); }

  bool CopyBlocks(DrawCommand& draw) {
    // A buffer draws what guest memory holds when it is run, not what it held when it was recorded.
    static_cast<GeometrySnapshot&>(draw) = {};
    return CopyBlock(draw.regs_offset, xenos_regs::kImageBytes) &&
           CopyBlock(draw.fetch_offset, kFetchBlockBytes) &&
           CopyBlock(draw.vs_consts_offset, draw.vs_const_count * kFloatConstantBytes) &&
           CopyBlock(draw.ps_consts_offset, draw.ps_const_count * kFloatConstantBytes) &&
           CopyBlock(draw.inline_vertex_offset, draw.inline_vertex_bytes) &&
           CopyBlock(draw.inline_index_offset, draw.inline_index_bytes);
  }

  bool CopyBlock(uint32_t& offset, uint32_t bytes) {
    const std::optional<uint32_t> copy = target_.arena.Append(source_.Bytes(offset, bytes));
    offset = copy.value_or(0);
    return copy.has_value();
  }

  const FramePacket& source_;
  FramePacket& target_;
};

// Moves the frame's commands that were written to [start, end) into `into`, replacing its contents
// unless there are none. Their records stay behind, unnamed, so that no index changes.
uint32_t TakeRecorded(FramePacket& frame, uint32_t start, uint64_t end, FramePacket& into) {
  const auto inside = [&](const Command& command) {
    return start <= command.ring_position && command.ring_position < end;
  };
  if (std::ranges::none_of(frame.commands, inside)) return 0;
  into.Clear();
  CommandCopier copier(frame, into);
  for (const Command& command : frame.commands) {
    if (inside(command)) copier.Copy(command, command.ring_position);
  }
  return static_cast<uint32_t>(std::erase_if(frame.commands, inside));
}

}  // namespace

// Looks for the header word alone, without walking the packets around it.
void CommandBuffers::OnRun(std::span<const uint8_t> ring, FramePacket& frame) {
  constexpr size_t kPacketBytes = 12;
  for (size_t at = 0; at + kPacketBytes <= ring.size();) {
    if (LoadBig<uint32_t>(&ring[at]) != pm4::kIndirectBufferHeader) {
      at += 4;
      continue;
    }
    const uint32_t start = LoadBig<uint32_t>(&ring[at + 4]);
    Run(start, uint64_t{start} + 4 * pm4::IndirectBufferWords(LoadBig<uint32_t>(&ring[at + 8])),
        frame);
    at += kPacketBytes;
  }
}

void CommandBuffers::Run(uint32_t start, uint64_t end, FramePacket& frame) {
  ++stats_.runs;
  FramePacket& recording = BufferFor(start, end).packet;
  stats_.recorded += TakeRecorded(frame, start, end, recording);
  if (recording.commands.empty()) ++stats_.empty_runs;
  CommandCopier copier(recording, frame);
  for (const Command& command : recording.commands) copier.Copy(command, 0);
  stats_.replayed += static_cast<uint32_t>(recording.commands.size());
}

CommandBuffers::RecordedBuffer& CommandBuffers::BufferFor(uint32_t start, uint64_t end) {
  const auto known = std::ranges::find(buffers_, start, &RecordedBuffer::start);
  if (known != buffers_.end()) {
    known->end = std::max(known->end, end);
    return *known;
  }
  if (buffers_.size() < kLoggedBuffers) {
    SARN_LOG_INFO("[native] command buffer {:08X}-{:08X} ({} bytes) runs for the first time", start,
                  end, end - start);
  }
  RecordedBuffer& buffer = buffers_.emplace_back(RecordedBuffer{start, end, {}});
  // It lives as long as the run and holds this buffer alone, not a frame.
  buffer.packet.arena = ByteArena(ByteArena::Start::kSmall);
  return buffer;
}

void CommandBuffers::Settle(FramePacket& frame) {
  for (RecordedBuffer& buffer : buffers_) {
    stats_.recorded += TakeRecorded(frame, buffer.start, buffer.end, buffer.packet);
  }
}

void CommandBuffers::LogStatistics() {
  if (stats_.runs == 0) return;
  SARN_LOG_INFO(
      "[native] command buffers: {} known, per 300 frames {} runs ({} with nothing recorded), {} "
      "commands replayed, {} recorded",
      buffers_.size(), stats_.runs, stats_.empty_runs, stats_.replayed, stats_.recorded);
  stats_ = {};
}

}  // namespace sarn::native
