/*
 * Turns the game's clear and resolve calls into packet commands. Each recorder first checks that
 * the guest memory named by the call can be read, then copies the device registers into the
 * packet's arena, and finally adds the command with the current ring position. A failure on the
 * way returns before a command is added. For clears, BeforeGameClears must run ahead of the game's
 * Clear, because Record compares the surface registers with the values saved there.
 */
#include "native/capture/target_commands.h"

#include "base/log.h"

namespace sarn::native {
namespace {

constexpr uint32_t kMaxSurfaceChangeLines = 40;
constexpr uint32_t kGuestRectBytes = 16;
constexpr uint32_t kGuestPointBytes = 8;

ClearRect LoadRect(const uint8_t* rect) {
  return {LoadBig<int32_t>(rect), LoadBig<int32_t>(rect + 4), LoadBig<int32_t>(rect + 8),
          LoadBig<int32_t>(rect + 12)};
}

template <typename T, size_t kCount>
void LoadWords(std::span<const uint8_t> bytes, std::array<T, kCount>& words) {
  // Guest words are big-endian and four bytes apart, so `bytes` must hold at least 4 * kCount
  // bytes and T must be four bytes wide.
  for (uint32_t i = 0; i < kCount; ++i) words[i] = LoadBig<T>(&bytes[4 * i]);
}

// A guest object that the call may name or not: empty when it names none, nullopt when it cannot
// be read.
std::optional<std::span<const uint8_t>> Argument(const GuestSpace& memory, uint32_t address,
                                                 uint32_t bytes) {
  if (address == 0) return std::span<const uint8_t>();
  const std::span<const uint8_t> readable = memory.Readable(address, bytes);
  if (readable.size() != bytes) return std::nullopt;
  return readable;
}

// The word holds a page address above twelve bits of other fields.
void MakeBasePhysical(const GuestSpace& memory, uint32_t& word) {
  // If 0xA0123000 maps to 0x00123000, the word 0xA012300C becomes 0x0012300C: the fields 0x00C are
  // taken off for the lookup and put back afterwards. A base that does not map leaves the word as
  // it was.
  const uint32_t fields = Bits<0, 12>(word);
  if (const std::optional<uint32_t> base = memory.TryToPhysical(word - fields)) {
    word = *base - Bits<0, 12>(*base) + fields;
  }
}

}  // namespace

void ClearRecorder::BeforeGameClears(const GuestDevice& device) {
  surface_before_ = device.Registers().Surface().word;
  depth_before_ = device.Registers().Depth().word;
}

void ClearRecorder::Record(FramePacket& packet, const GuestDevice& device, const ClearCall& call) {
  LogSurfaceChange(device, call.flags);
  // The product is formed in 64 bits. In 32 bits, 0x10000000 rectangles of 16 bytes would wrap to
  // 0 and look like a clear of the whole target.
  const uint64_t rect_bytes = call.rects ? uint64_t{call.rect_count} * kGuestRectBytes : 0;
  const std::span<const uint8_t> rects = device.memory().Readable(call.rects, rect_bytes);
  if (rects.size() != rect_bytes) return;
  const std::optional<uint32_t> registers = device.CopyRegisters(packet.arena);
  if (!registers) return;

  ClearCommand clear;
  clear.flags = call.flags;
  clear.color = call.color;
  clear.stencil = call.stencil;
  clear.depth = call.depth;
  clear.regs_offset = *registers;
  // Rectangles past a command's eight go into further commands with the same registers, rather
  // than into a box around them, which would clear the pixels between them too.
  size_t at = 0;
  // The body runs at least once, so a call without rectangles still adds a command, with
  // rect_count 0. Ten rectangles make 160 bytes: the first command takes eight and stops at 128,
  // the second takes the other two.
  do {
    clear.rect_count = 0;
    clear.rects = {};
    for (; at < rects.size() && clear.rect_count < kMaxClearRects; at += kGuestRectBytes) {
      clear.rects[clear.rect_count++] = LoadRect(&rects[at]);
    }
    packet.Add(clear, device.RingPosition());
  } while (at < rects.size());
}

void ClearRecorder::LogSurfaceChange(const GuestDevice& device, uint32_t flags) {
  const uint32_t surface = device.Registers().Surface().word;
  const uint32_t depth = device.Registers().Depth().word;
  const bool changed = surface != surface_before_ || depth != depth_before_;
  // The limit counts lines over the recorder's lifetime, not per frame.
  if (!changed || logged_ == kMaxSurfaceChangeLines) return;
  ++logged_;
  SARN_LOG_INFO(
      "[native] clear flags {:X}: surface info {:08X} -> {:08X}, depth info {:08X} -> {:08X} "
      "across D3D Clear",
      flags, surface_before_, surface, depth_before_, depth);
}

void RecordResolve(FramePacket& packet, const GuestDevice& device, const ResolveCall& call) {
  const GuestSpace& memory = device.memory();
  // The game's Resolve may leave a pointer unread that its flags do not need.
  const auto rect = Argument(memory, call.src_rect, kGuestRectBytes);
  const auto point = Argument(memory, call.dest_point, kGuestPointBytes);
  const auto color = Argument(memory, call.clear_color, sizeof(ResolveCommand::clear_color));
  const auto texture = Argument(memory, call.dest_texture, sizeof(ResolveCommand::texture_header));
  // An argument that the call left at 0 is an engaged but empty span and passes. Only an
  // unreadable one stops the resolve, before the registers take up arena space.
  if (!rect || !point || !color || !texture) return;
  const std::optional<uint32_t> registers = device.CopyRegisters(packet.arena);
  if (!registers) return;
  ResolveCommand resolve;
  resolve.flags = call.flags;
  resolve.dest_texture = call.dest_texture;
  resolve.regs_offset = *registers;
  resolve.clear_depth = call.clear_depth;
  resolve.dest_level = call.dest_level;
  resolve.dest_slice = call.dest_slice;
  // The has_ flags tell an absent rectangle or point from one whose coordinates are all 0.
  if (!rect->empty()) {
    resolve.src_rect = LoadRect(rect->data());
    resolve.has_src_rect = true;
  }
  if (!point->empty()) {
    resolve.dest_x = LoadBig<int32_t>(point->data());
    resolve.dest_y = LoadBig<int32_t>(point->data() + 4);
    resolve.has_dest_point = true;
  }
  if (!color->empty()) LoadWords(*color, resolve.clear_color);
  if (!texture->empty()) {
    LoadWords(*texture, resolve.texture_header);
    // Only the header's copy of the base is translated; dest_texture keeps the guest address that
    // the game passed.
    MakeBasePhysical(memory, resolve.texture_header[ResolveCommand::kFetchConstantWord + 1]);
  }
  packet.Add(resolve, device.RingPosition());
}

}  // namespace sarn::native
