/*
 * Builds the lines of a dump that show the vertex data of one draw. Each public method covers one
 * aspect and returns an empty string when the draw does not have it, so a caller can join the
 * results without asking first. The bytes come either from StreamBytes or from MemoryFrom, which
 * can reach past the stream's stated size. Numbers are read as big-endian through ValueAt, so
 * short data prints as zeros.
 */
#include "native/backend/dump/vertex_text.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>

#include "native/xenos/floats.h"
#include "native/xenos/primitives.h"

namespace sarn::native {
namespace {

constexpr uint32_t kThreeFloats = 0x2A23B9;
constexpr uint32_t kFourHalves = 0x1A2360;
constexpr uint8_t kColorUsage = 10;

constexpr uint32_t kRowBytes = 16;
// In ascending order, which lets FetchEntryLines stop at the first row that does not fit.
constexpr std::array<uint32_t, 8> kShownRows = {0, 16, 32, 48, 4096, 4112, 4128, 4144};
constexpr uint32_t kShownColors = 8;
constexpr uint32_t kMaxRectVertices = 6;
constexpr size_t kShownRectFloats = 24;

// Zero beyond the end.
template <typename T>
T ValueAt(std::span<const uint8_t> bytes, uint64_t offset) {
  // A value that is only partly inside counts as beyond the end: with 10 bytes, a word at offset 8
  // is zero.
  return offset + sizeof(T) <= bytes.size() ? LoadBig<T>(&bytes[offset]) : T{};
}

std::string RowText(std::span<const uint8_t> bytes, uint32_t offset) {
  const auto word = [&](uint32_t i) { return ValueAt<uint32_t>(bytes, offset + 4 * i); };
  return fmt::format("{:08X} {:08X} {:08X} {:08X}", word(0), word(1), word(2), word(3));
}

std::string ElementText(std::span<const uint8_t> bytes, uint64_t offset, uint32_t type) {
  const auto single = [&](uint32_t i) { return ValueAt<float>(bytes, offset + 4 * i); };
  const auto half = [&](uint32_t i) {
    return HalfToFloat(ValueAt<uint16_t>(bytes, offset + 2 * i));
  };
  switch (type) {
    case kThreeFloats:
      return fmt::format("({:.4g},{:.4g},{:.4g})", single(0), single(1), single(2));
    case kFourHalves:
      return fmt::format("({:.3g},{:.3g},{:.3g},{:.3g})", half(0), half(1), half(2), half(3));
    default:
      return fmt::format("type {:06X}", type);
  }
}

// The stream test lets ColorLine index the command's streams without a check of its own.
bool IsFirstColor(const VertexElement& element) {
  return element.usage == kColorUsage && element.usage_index == 0 && element.stream < kMaxStreams;
}

}  // namespace

std::string VertexText::FetchTableLines() const {
  if (!sources_.indirect_fetch()) return {};
  std::string text;
  for (const VertexElement& element : command_.Elements()) {
    const auto location = vertex_layout::InputLocation(element.usage, element.usage_index);
    // The stream number is checked before it is used as an index below.
    if (!location || element.stream >= kMaxStreams) continue;
    // A stream filled by a resolve is listed even if it has no bytes here.
    if (draw_.resolved_streams[element.stream] || !sources_.StreamBytes(element.stream).empty()) {
      text += FetchEntryLines(element, *location);
    }
  }
  return text;
}

std::string VertexText::StripLine() const {
  if (command_.primitive != kTriangleFan && command_.primitive != kTriangleStrip) return {};
  const VertexElement& element = command_.elements[0];
  if (element.stream >= kMaxStreams) return {};

  const StreamDesc& stream = command_.streams[element.stream];
  const std::span<const uint8_t> bytes = sources_.StreamBytes(element.stream);
  // A stride of 0 is counted as 1 to avoid dividing by zero. 1000 bytes at a stride of 24 hold 41
  // whole vertices, so position 40 is shown and 41 is "past-end".
  const uint64_t available = bytes.size() / std::max(stream.stride, 1u);
  const auto vertex = [&](uint64_t position) -> std::string {
    if (position >= available) return "past-end";
    return ElementText(bytes, position * stream.stride + element.offset, element.type);
  };
  // Positions are counted straight through the stream, not through indices. They are 64-bit, so
  // start plus count cannot wrap; for start 0 and count 1, end - 2 does wrap, to a huge number
  // that prints as "past-end".
  const uint64_t start = command_.start;
  const uint64_t end = start + command_.count;
  return fmt::format(
      "  strip/fan: inline={} addr={:08X} size={} offset={} stride={} start={} count={} avail={} "
      "v0={} v1={} v2={} v[last-1]={} v[last]={}\n",
      sources_.IsInline(element.stream), stream.address, stream.size, stream.offset, stream.stride,
      start, command_.count, available, vertex(start), vertex(start + 1), vertex(start + 2),
      vertex(end - 2), vertex(end - 1));
}

std::string VertexText::ColorLine() const {
  const std::span<const VertexElement> elements = command_.Elements();
  const auto element = std::ranges::find_if(elements, IsFirstColor);
  if (element == elements.end()) return {};
  const StreamDesc& stream = command_.streams[element->stream];
  // A stride of 0 has to be turned away here, as the loop below would never advance.
  if (stream.address == 0 || stream.stride == 0 || !memory_) return {};

  const std::span<const uint8_t> bytes = sources_.StreamBytes(element->stream);
  std::string shown;
  uint32_t vertices = 0;
  std::array<uint32_t, 4> zero = {};
  std::array<uint32_t, 4> full = {};
  // Goes through the whole stream, not just the vertices of this draw. The first 8 colours are
  // printed, but all are counted, separately for each byte: three times FFFFFF00 gives zero
  // 0/0/0/3 and full 3/3/3/0.
  for (uint64_t at = element->offset; at + zero.size() <= bytes.size(); at += stream.stride) {
    if (vertices++ < kShownColors) shown += fmt::format(" {:08X}", ValueAt<uint32_t>(bytes, at));
    for (size_t i = 0; i < zero.size(); ++i) {
      zero[i] += bytes[at + i] == 0;
      full[i] += bytes[at + i] == 0xFF;
    }
  }
  return fmt::format(
      "  color0 type={:06X} endian={} addr={:08X} stride={} raw:{} | {} vertices, byte0..3 zero {} "
      "full {}\n",
      element->type, stream.endian, stream.address, stream.stride, shown, vertices,
      fmt::join(zero, "/"), fmt::join(full, "/"));
}

std::string VertexText::RectLine() const {
  if (command_.primitive != kRectList || command_.count > kMaxRectVertices) return {};
  const xenos_regs::RegisterImage regs = draw_.registers;
  std::string text = fmt::format(
      "  rect scissor {:08X} {:08X} vtx_cntl={:X} vport scale {:g},{:g} offset {:g},{:g} verts",
      regs.ScissorTopLeft().word, regs.ScissorBottomRight().word, regs.Vertex().word,
      regs.Float(xenos_regs::kViewportXScale), regs.Float(xenos_regs::kViewportYScale),
      regs.Float(xenos_regs::kViewportXOffset), regs.Float(xenos_regs::kViewportYOffset));
  // Starts at the beginning of stream 0, whatever the draw's first vertex, and prints at most 24
  // floats, fewer if the memory ends sooner.
  const std::span<const uint8_t> bytes = MemoryFrom(0);
  for (size_t i = 0; i < std::min(bytes.size() / sizeof(float), kShownRectFloats); ++i) {
    text += fmt::format(" {:g}", ValueAt<float>(bytes, i * sizeof(float)));
  }
  return text + '\n';
}

// Unless the stream is inline, the result runs from its offset to the end of what memory_ returns,
// not to the end of the stream. A caller that cares has to apply the stream's size itself.
std::span<const uint8_t> VertexText::MemoryFrom(uint32_t stream) const {
  if (sources_.IsInline(stream)) return sources_.StreamBytes(stream);
  const StreamDesc& desc = command_.streams[stream];
  if (desc.address == 0) return {};
  const std::span<const uint8_t> rest = memory_.From(desc.address);
  // subspan must not start beyond the end, so an offset that is too large gives an empty span.
  return rest.subspan(std::min<size_t>(desc.offset, rest.size()));
}

std::string VertexText::FetchEntryLines(const VertexElement& element, uint32_t location) const {
  const StreamDesc& stream = command_.streams[element.stream];
  const std::span<const uint8_t> bytes = MemoryFrom(element.stream);
  // The words at the end of this line are not limited by the stream's size, unlike the rows below.
  std::string text = fmt::format(
      "indirect loc {} stream {} {} addr {:08X} size {} offset {} stride {} endian {} elem+{} type "
      "{:06X} words {}\n",
      location, element.stream,
      draw_.resolved_streams[element.stream] ? "gpu-resolve" : "guest-mem", stream.address,
      stream.size, stream.offset, stream.stride, stream.endian, element.offset, element.type,
      RowText(bytes, 0));
  for (const uint32_t row : kShownRows) {
    // Both the stated size and the bytes at hand limit the rows: a size of 40 shows those at 0 and
    // 16, as the next would end at 48.
    if (row + kRowBytes > std::min<uint64_t>(stream.size, bytes.size())) break;
    text += fmt::format("  +{:04X}: {}\n", row, RowText(bytes, row));
  }
  return text;
}

}  // namespace sarn::native
