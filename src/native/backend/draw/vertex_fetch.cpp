#include "native/backend/draw/vertex_fetch.h"

#include <optional>

#include "native/backend/geometry/draw_call.h"

namespace sarn::native {
namespace {

struct StreamBase {
  uint64_t address = 0;  // 0: the stream has no data.
  bool resolved = false;
};

StreamBase FindBase(Frame& frame, const DrawSources& sources, MemoryImages& memory_images,
                    uint32_t stream) {
  const StreamDesc& desc = sources.draw().streams[stream];
  if (!sources.IsInline(stream) && desc.offset == 0) {
    const uint64_t resolved =
        memory_images.ResolvedMemory(frame, desc.address & PhysicalMemory::kAddressMask, desc.size);
    if (resolved != 0) return {resolved, true};
  }
  const std::span<const uint8_t> bytes = sources.StreamBytes(stream);
  if (bytes.empty()) return {};
  const auto copy = frame.upload.Upload(bytes, kGeometryAlignment);
  return {copy ? copy->device_address : 0};
}

}  // namespace

StreamSet FillVertexFetchTable(Frame& frame, const DrawSources& sources,
                               MemoryImages& memory_images, VertexFetchTable& table) {
  std::array<std::optional<StreamBase>, kMaxStreams> bases;
  StreamSet resolved;
  for (const VertexElement& element : sources.draw().Elements()) {
    const auto slot = vertex_layout::InputLocation(element.usage, element.usage_index);
    if (!slot || element.stream >= kMaxStreams) continue;
    std::optional<StreamBase>& base = bases[element.stream];
    if (!base) base = FindBase(frame, sources, memory_images, element.stream);
    if (base->address == 0) continue;

    const StreamDesc& stream = sources.draw().streams[element.stream];
    table[*slot] = {base->address | Bits<0, 2>(stream.endian), stream.stride / 4,
                    element.offset / 4u, element.type};
    resolved[element.stream] = base->resolved;
  }
  return resolved;
}

}  // namespace sarn::native
