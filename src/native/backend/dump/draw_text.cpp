/*
 * Describes a prepared draw twice: as a binary record of fixed size with the float constants of
 * both shaders, and as one line of text. The record is made first, since DrawLine takes the pixel
 * constant it shows from there instead of swapping the block again. The rest of the line comes
 * from small helpers, one for each group of state. Guest registers and host objects are both
 * shown, so that the two can be compared.
 */
#include "native/backend/dump/draw_text.h"

#include <fmt/format.h>

#include "native/backend/frame/cvars.h"
#include "native/backend/geometry/vertex_layout.h"
#include "native/xenos/byte_swap.h"

namespace sarn::native {
namespace {

constexpr uint32_t kShownPixelConstant = 39;

// From the packet: the uploaded copy lies in memory that is slow to read.
DrawRecord::Constants ConstantsAt(const FramePacket& packet, uint32_t offset) {
  DrawRecord::Constants constants = {};
  // Swaps each 32-bit word: the packet bytes 3F 80 00 00 become the float 1.0 on a little-endian
  // host.
  CopySwapped<uint32_t>(packet.Bytes(offset, kConstantBlockBytes),
                        reinterpret_cast<uint8_t*>(constants.data()));
  return constants;
}

// Describes target 0 without a separator in front, then the others with one. All kColorTargets are
// listed even if the draw uses fewer, so the fields keep their number and position.
std::string ForEachTarget(std::string_view separator, const auto& describe) {
  std::string text = describe(0);
  for (uint32_t i = 1; i < xenos_regs::kColorTargets; ++i) (text += separator) += describe(i);
  return text;
}

// The number after "rt=" counts the targets the draw has, while the brackets list the registers of
// every target, used or not.
std::string SurfaceText(const PreparedDraw& draw) {
  const xenos_regs::RegisterImage regs = draw.registers;
  const std::string colors = ForEachTarget(" ", [&](uint32_t i) {
    return fmt::format("{:03X}/{}", regs.Color(i).EdramBase(), regs.Color(i).Format());
  });
  return fmt::format("rt={} [{}] pitch={} msaa={} depth={}@{:03X}", draw.targets.color_count,
                     colors, regs.Surface().Pitch(), regs.Surface().MsaaCode(),
                     draw.targets.depth != nullptr, regs.Depth().EdramBase());
}

// The words are printed raw, except that the stencil word is cut to its low 24 bits, which six
// digits can hold.
std::string ControlText(xenos_regs::RegisterImage regs) {
  return fmt::format("dc={:08X} sref={:06X} mode={:X} clip={:08X} cull={:08X} vte={:03X}",
                     regs.DepthStencil().word, Bits<0, 24>(regs.Stencil().word), regs.Edram().word,
                     regs.Word(xenos_regs::kClipControl), regs.Mode().word, regs.Viewport().word);
}

// Before the render scale, and before the depth range is cut to what the host accepts.
std::string ViewportText(const PreparedDraw& draw) {
  const rhi::RenderViewport& host = draw.viewport;
  const rhi::RenderViewport guest =
      ScaleFarPin(Viewport(draw.registers), SARN_GET(sarn_native_farpin_scale));
  // Dividing by this gives guest units back: at a scale of 2, a host width of 2560 is shown as
  // 1280.
  const float scale = draw.area.scale;
  return fmt::format("vp=({:.0f},{:.0f} {:.0f}x{:.0f} z{:.6g}-{:.6g})", host.x / scale,
                     host.y / scale, host.width / scale, host.height / scale, guest.minDepth,
                     guest.maxDepth);
}

std::string SizeText(const RenderTarget* target) {
  return target ? fmt::format("{}x{}", target->width, target->rows) : "0x0";
}

// A missing target prints as a null pointer and a size of 0x0. ResolveLine prints its source's
// texture pointer too, so a draw can be matched with the resolve that reads its target.
std::string HostTargetText(const TargetSet& targets) {
  const std::string textures = ForEachTarget(" ", [&](uint32_t i) {
    return fmt::to_string(fmt::ptr(targets.colors[i] ? targets.colors[i]->texture.get() : nullptr));
  });
  return fmt::format("rts={} sizes={}/{}", textures, SizeText(targets.colors[0]),
                     SizeText(targets.depth));
}

std::string OutputText(xenos_regs::RegisterImage regs) {
  return fmt::format(
      "info={} blend={} cc={:08X} aref={:.3g}",
      ForEachTarget(",", [&](uint32_t i) { return fmt::format("{:08X}", regs.Color(i).word); }),
      ForEachTarget(",", [&](uint32_t i) { return fmt::format("{:08X}", regs.Blend(i).word); }),
      regs.Alpha().word, regs.Float(xenos_regs::kAlphaRef));
}

}  // namespace

// The values must follow the order of the fields. The size adds up to 16 bytes for the two counts
// and the hash, plus 4096 for each shader's 256 constants of four floats: 8208.
DrawRecord DrawRecord::Of(const PreparedDraw& draw) {
  const DrawCommand& command = draw.command;
  return {command.primitive, command.count, command.ps_ucode_hash,
          ConstantsAt(draw.packet, command.vs_consts_offset),
          ConstantsAt(draw.packet, command.ps_consts_offset)};
}

// The record must be the one made from the same draw, or the constant shown belongs to another.
std::string DrawLine(const PreparedDraw& draw, const DrawRecord& record,
                     std::string_view textures) {
  const DrawCommand& command = draw.command;
  return fmt::format(
      "draw prim={} n={} idx={} {} {} {} mask={:04X} vs={:016X} ps={:016X} {} decl[{}] "
      "ps_c39=({:.3g}) {} tex{}\n",
      command.primitive, command.count, command.indexed, SurfaceText(draw),
      ControlText(draw.registers), ViewportText(draw), draw.registers.WriteMask().word,
      command.vs_hash, command.ps_hash, HostTargetText(draw.targets),
      vertex_layout::DeclString(command.Elements(), *draw.layout),
      fmt::join(record.ps_constants[kShownPixelConstant], ","), OutputText(draw.registers),
      textures);
}

}  // namespace sarn::native
