/*
 * Gathers evidence about draws. CheckDrawData() hashes a draw's memory again and counts a
 * mismatch, and MakeDrawNote() condenses the draw, its registers, textures and constants into one
 * note. The note learns of rewritten data only from the difference in counters, so the earlier
 * counters have to be copied ahead of CheckDrawData() and the later ones read after it.
 */
#include "native/backend/draw/draw_audit.h"

#include <algorithm>

#include "native/backend/draw/texture_slots.h"
#include "native/packet/draw_data.h"

namespace sarn::native {
namespace {

constexpr size_t kNamedPixelShaders = 6;

void NoteTextures(std::span<const uint8_t> block, DrawNote& note) {
  size_t found = 0;
  // Zero addresses are passed over and leave no gap, so the note holds the first nonzero ones in
  // order until its array is full.
  for (size_t at = 0; at < block.size() && found < note.textures.size();
       at += kFetchConstantBytes) {
    const uint32_t address = FetchBaseAddress(TextureFetch::FromGuestBytes(&block[at]));
    if (address != 0) note.textures[found++] = address;
  }
}

void NoteConstants(std::span<const uint8_t> block, DrawNote& note) {
  // The caller asks for exactly sizeof(note.vs_constants) bytes, which bounds the index; an empty
  // block writes nothing.
  for (size_t i = 0; i < block.size() / sizeof(float); ++i) {
    note.vs_constants[i] = LoadBig<float>(&block[i * sizeof(float)]);
  }
}

}  // namespace

void CheckDrawData(Frame& frame, const DrawCommand& draw) {
  PeriodStats::DataCheck& check = frame.period.data_check;
  const bool copied = draw.snapshot_vertices != 0;
  check.copied += copied;
  // A zero hash means there is nothing to compare with, so such a draw counts neither as hashed
  // nor as changed.
  if (draw.data_hash == 0) return;
  ++check.hashed;
  if (DrawDataHash(draw, frame.memory) == draw.data_hash) return;
  ++check.changed;
  if (copied) {
    ++check.changed_but_copied;
    return;
  }
  ++frame.stats.read_after_rewrite;
  if (check.pixel_shaders.size() < kNamedPixelShaders) check.pixel_shaders.insert(draw.ps_hash);
}

DrawNote MakeDrawNote(const FramePacket& packet, const DrawCommand& draw, const FrameStats& before,
                      const FrameStats& after) {
  // The upload count saturates to fit its byte: 300 uploads are noted as 255, not 44.
  DrawNote note = {.vs_hash = draw.vs_hash,
                   .ps_hash = draw.ps_hash,
                   .vb = draw.streams[0].address,
                   .vb_offset = draw.streams[0].offset,
                   .vb_stride = draw.streams[0].stride,
                   .ib = draw.indexed ? draw.ib_address : 0,
                   .start = draw.start,
                   .count = draw.count,
                   .primitive = draw.primitive,
                   .base_vertex = draw.base_vertex,
                   .copied = draw.snapshot_vertices != 0,
                   .rewritten = after.read_after_rewrite != before.read_after_rewrite,
                   .skipped = after.skipped != before.skipped,
                   .uploads = static_cast<uint8_t>(
                       std::min(after.texture_uploads - before.texture_uploads, 255u))};
  // The draw path skips a draw whose block lies outside the packet; its note only lacks the words.
  const auto registers = packet.Bytes(draw.regs_offset, xenos_regs::kImageBytes);
  if (!registers.empty()) {
    const xenos_regs::RegisterImage image(registers.data());
    note.rt = image.Color(0).word;
    note.ds = image.Depth().word;
  }
  NoteTextures(packet.Bytes(draw.fetch_offset, kFetchBlockBytes), note);
  if (draw.vs_consts_offset != 0) {
    NoteConstants(packet.Bytes(draw.vs_consts_offset, sizeof(note.vs_constants)), note);
  }
  return note;
}

}  // namespace sarn::native
