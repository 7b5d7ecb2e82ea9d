#include "native/backend/draw/vertex_fetch.h"

#include <algorithm>
#include <optional>

#include "native/backend/geometry/draw_call.h"

namespace sarn::native {
namespace {

struct StreamBase {
  uint64_t address = 0;  // 0: the stream has no data.
  bool resolved = false;
};

// Also the vertices that stand for the fourth corners, which fetch what the first corners do.
std::optional<UploadRing::Allocation> CopyWithFourthCorners(Frame& frame,
                                                            std::span<const uint8_t> bytes,
                                                            uint32_t stride,
                                                            const FourthCorners& fourth) {
  const uint64_t size =
      std::max<uint64_t>(bytes.size(), (uint64_t{fourth.first} + fourth.rects.size()) * stride);
  const auto copy = frame.upload.Allocate(size, kGeometryAlignment);
  if (!copy) return std::nullopt;
  std::fill(std::ranges::copy(bytes, copy->data).out, copy->data + size, 0);
  uint8_t* corner = copy->data + uint64_t{fourth.first} * stride;
  for (const auto& rect : fourth.rects) {
    const uint64_t first = uint64_t{rect[0]} * stride;
    if (first + stride <= bytes.size()) std::copy_n(&bytes[first], stride, corner);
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
  const auto copy = call.fourth_corners && desc.stride != 0
                        ? CopyWithFourthCorners(frame, bytes, desc.stride, *call.fourth_corners)
                        : frame.upload.Upload(bytes, kGeometryAlignment);
  return {copy ? copy->device_address : 0};
}

}  // namespace

StreamSet FillVertexFetchTable(Frame& frame, const DrawSources& sources, const DrawCall& call,
                               MemoryImages& memory_images, VertexFetchTable& table) {
  std::array<std::optional<StreamBase>, kMaxStreams> bases;
  StreamSet resolved;
  for (const VertexElement& element : sources.draw().Elements()) {
    const auto slot = vertex_layout::InputLocation(element.usage, element.usage_index);
    if (!slot || element.stream >= kMaxStreams) continue;
    std::optional<StreamBase>& base = bases[element.stream];
    if (!base) base = FindBase(frame, sources, call, memory_images, element.stream);
    if (base->address == 0) continue;

    const StreamDesc& stream = sources.draw().streams[element.stream];
    table[*slot] = {base->address | Bits<0, 2>(stream.endian), stream.stride / 4,
                    element.offset / 4u, element.type};
    resolved[element.stream] = base->resolved;
  }
  return resolved;
}

}  // namespace sarn::native
