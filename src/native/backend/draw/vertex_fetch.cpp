/*
 * Tells a vertex shader that fetches its own vertices where each element lies. A stream is read
 * from resolved memory where there is some, and otherwise from a copy of the packet's bytes in the
 * upload ring. If the draw has rectangles to complete, that copy also receives the computed fourth
 * corners. The result names the streams that came from resolved memory.
 */
#include "native/backend/draw/vertex_fetch.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "native/backend/geometry/draw_call.h"
#include "native/xenos/vertex_formats.h"

namespace sarn::native {
namespace {

struct StreamBase {
  uint64_t address = 0;  // 0: the stream has no data.
  bool resolved = false;
};

// An element of one stream that the fetch table describes, in a type that it can make a fourth
// corner of.
struct FetchedElement {
  uint32_t offset = 0;  // In bytes, as the shader reads it: whole words.
  vertex_layout::TypeInfo type;
};

using FetchedElements = std::vector<FetchedElement>;

// An element whose type is unknown is left out here, though FillVertexFetchTable() still lists it,
// so its bytes in a fourth corner are those of A.
FetchedElements ElementsOf(const DrawSources& sources, uint32_t stream) {
  FetchedElements elements;
  for (const VertexElement& element : sources.draw().Elements()) {
    const auto type = vertex_layout::Lookup(element.type);
    if (element.stream != stream || !type ||
        !vertex_layout::InputLocation(element.usage, element.usage_index)) {
      continue;
    }
    // Rounded down as in the table, so that both mean the same words: an offset of 14 becomes 12.
    elements.push_back({element.offset / 4u * 4u, *type});
  }
  return elements;
}

// B + C - A for each element that lies within the vertex, in the stream's endian mode. The bytes
// of the vertex that no element covers are those of A.
void WriteFourthCorner(std::span<const uint8_t> bytes, uint32_t stride,
                       const std::array<uint32_t, 3>& rect, const FetchedElements& elements,
                       uint32_t endian, uint8_t* corner) {
  const auto vertex = [&](uint32_t index) -> const uint8_t* {
    // Computed in 64 bits, so a large index cannot wrap around and pass the range check.
    const uint64_t first = uint64_t{index} * stride;
    return first + stride <= bytes.size() ? &bytes[first] : nullptr;
  };
  const uint8_t* const a = vertex(rect[0]);
  // Without A the corner keeps the zeros it was filled with; without B or C, below, it stays a
  // copy of A.
  if (!a) return;
  std::copy_n(a, stride, corner);
  const uint8_t* const b = vertex(rect[1]);
  const uint8_t* const c = vertex(rect[2]);
  if (!b || !c) return;
  const auto word = [&](const uint8_t* at) {
    return vertex_layout::SwapStreamWord(LoadLittle<uint32_t>(at), endian);
  };
  for (const FetchedElement& element : elements) {
    // Words that reach past the vertex are skipped, as they would spill into the next corner. With
    // a stride of 20, a 12-byte element at 12 gets its words at 12 and 16 only.
    for (uint32_t at = element.offset;
         at < element.offset + element.type.guest_size && at + 4 <= stride; at += 4) {
      const uint32_t opposite =
          vertex_layout::FourthCornerWord(element.type, word(a + at), word(b + at), word(c + at));
      // Back to the stream's byte order, because the shader swaps corners like any other vertex.
      StoreLittle<uint32_t>(corner + at, vertex_layout::SwapStreamWord(opposite, endian));
    }
  }
}

// Also the vertices that stand for the fourth corners.
std::optional<UploadRing::Allocation> CopyWithFourthCorners(Frame& frame,
                                                            std::span<const uint8_t> bytes,
                                                            const StreamDesc& desc,
                                                            const FetchedElements& elements,
                                                            const FourthCorners& fourth) {
  const uint32_t stride = desc.stride;
  // Two corners from vertex 6 on, with a stride of 16, need 128 bytes even if the stream has only
  // 96. A longer stream keeps its size, and the corners overwrite its vertices from there on.
  const uint64_t size =
      std::max<uint64_t>(bytes.size(), (uint64_t{fourth.first} + fourth.rects.size()) * stride);
  const auto copy = frame.upload.Allocate(size, kGeometryAlignment);
  if (!copy) return std::nullopt;
  std::fill(std::ranges::copy(bytes, copy->data).out, copy->data + size, 0);
  uint8_t* corner = copy->data + uint64_t{fourth.first} * stride;
  for (const auto& rect : fourth.rects) {
    WriteFourthCorner(bytes, stride, rect, elements, Bits<0, 2>(desc.endian), corner);
    corner += stride;
  }
  return copy;
}

StreamBase FindBase(Frame& frame, const DrawSources& sources, const DrawCall& call,
                    MemoryImages& memory_images, uint32_t stream) {
  const StreamDesc& desc = sources.draw().streams[stream];
  if (!sources.IsInline(stream) && desc.offset == 0) {
    const uint64_t resolved =
        memory_images.ResolvedMemory(frame, desc.address & PhysicalMemory::kAddressMask, desc.size);
    if (resolved != 0) return {resolved, true};
  }
  const std::span<const uint8_t> bytes = sources.StreamBytes(stream);
  if (bytes.empty()) return {};
  // With a stride of 0 every vertex reads the same bytes, so there is no corner to make.
  const auto copy = call.fourth_corners && desc.stride != 0
                        ? CopyWithFourthCorners(frame, bytes, desc, ElementsOf(sources, stream),
                                                *call.fourth_corners)
                        : frame.upload.Upload(bytes, kGeometryAlignment);
  // A failed allocation looks like a stream without data, and its elements are passed over.
  return {copy ? copy->device_address : 0};
}

}  // namespace

StreamSet FillVertexFetchTable(Frame& frame, const DrawSources& sources, const DrawCall& call,
                               MemoryImages& memory_images, VertexFetchTable& table) {
  // An empty optional means not yet looked up, and an address of 0 means looked up in vain, so no
  // stream is searched or uploaded twice.
  std::array<std::optional<StreamBase>, kMaxStreams> bases;
  StreamSet resolved;
  for (const VertexElement& element : sources.draw().Elements()) {
    const auto slot = vertex_layout::InputLocation(element.usage, element.usage_index);
    if (!slot || element.stream >= kMaxStreams) continue;
    std::optional<StreamBase>& base = bases[element.stream];
    if (!base) base = FindBase(frame, sources, call, memory_images, element.stream);
    // The slot is not cleared: it keeps whatever the caller's table held.
    if (base->address == 0) continue;

    const StreamDesc& stream = sources.draw().streams[element.stream];
    // The endian code fits because the address is a multiple of four. Stride and offset are in
    // words: 20 and 12 bytes become 5 and 3.
    table[*slot] = {base->address | Bits<0, 2>(stream.endian), stream.stride / 4,
                    element.offset / 4u, element.type};
    resolved[element.stream] = base->resolved;
  }
  return resolved;
}

}  // namespace sarn::native
