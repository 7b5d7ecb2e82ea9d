/*
 * Formats clears, resolves and queries as text from the arguments alone, so the caller decides
 * where the text goes. A clear gives a heading line and then an indented line per rectangle. A
 * resolve gives one line, worded differently when it was skipped, and a query gives one line for
 * its begin or end. Addresses, flags and EDRAM bases are printed in hexadecimal, sizes and
 * coordinates in decimal.
 */
#include "native/backend/dump/command_text.h"

#include <fmt/format.h>

#include <algorithm>

#include "native/backend/targets/resolved_textures.h"

namespace sarn::native {

std::string ClearLines(const ClearCommand& clear, xenos_regs::RegisterImage regs) {
  std::string text = fmt::format(
      "clear flags={:X} color={:08X} z={} stencil={} rt0={:03X}/{} depth={:03X} mode={} scissor "
      "{:08X} {:08X}\n",
      clear.flags, clear.color, clear.depth, clear.stencil, regs.Color(0).EdramBase(),
      regs.Color(0).Format(), regs.Depth().EdramBase(), regs.Edram().Mode(),
      regs.ScissorTopLeft().word, regs.ScissorBottomRight().word);
  // The count is capped, so a command that claims more than kMaxClearRects lists only the first
  // kMaxClearRects; a count of 0 leaves just the heading.
  for (uint32_t i = 0; i < std::min(clear.rect_count, kMaxClearRects); ++i) {
    const ClearRect& rect = clear.rects[i];
    text += fmt::format("  clear rect {},{}-{},{}\n", rect.x1, rect.y1, rect.x2, rect.y2);
  }
  return text;
}

std::string ResolveLine(const ResolvePlan& plan, uint32_t preview) {
  const ResolveCommand& command = plan.command;
  // The line shows both the rectangle the command asked for and the region the plan copies, so
  // that a difference between them can be seen.
  const ClearRect& asked = command.src_rect;
  const rhi::RenderRect& copied = plan.region.source;
  const ResolvedTexture& destination = plan.destination;
  return fmt::format(
      "resolve #{} target {} flags={:X} src={} -> {:08X} L{} F{} {}x{} rect={}:{},{}-{},{} "
      "point={}:{},{} copy {},{}-{},{} at {},{} src {}x{}\n",
      preview, fmt::ptr(plan.source.texture.get()), command.flags,
      ResolveFlags{command.flags}.Source(), destination.address, command.dest_level,
      command.dest_slice, destination.shape.width, destination.shape.height, command.has_src_rect,
      asked.x1, asked.y1, asked.x2, asked.y2, command.has_dest_point, command.dest_x,
      command.dest_y, copied.left, copied.top, copied.right, copied.bottom, plan.region.dest_x,
      plan.region.dest_y, plan.source.width, plan.source.rows);
}

// A skipped resolve comes without a plan, so the address is taken from the command's own fetch
// constant and masked to a physical one.
std::string SkippedResolveLine(const ResolveCommand& resolve, const ResolvedShape& destination) {
  const TextureFetch fetch = TextureFetch::FromWords(resolve.DestFetchConstant());
  return fmt::format(
      "resolve skipped -> {:08X} level {} face {} (mips {} layers {}) words5 {:08X}\n",
      FetchBaseAddress(fetch) & PhysicalMemory::kAddressMask, resolve.dest_level,
      resolve.dest_slice, destination.mips, destination.layers, fetch.dword[5]);
}

std::string QueryLine(const QueryCommand& query) {
  return fmt::format("query {} {:08X} serial {}\n", query.begin ? "begin" : "end", query.query,
                     query.serial);
}

}  // namespace sarn::native
