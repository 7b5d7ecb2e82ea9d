/*
 * Builds host vertex layouts from guest declarations and remembers them. Build() filters the
 * elements, appends each to its stream's packed format and records the matching pipeline input,
 * then hashes the result into a key. LayoutMemo puts a small direct-mapped cache in front of
 * Build(), trying the entry used last before it hashes the declaration.
 */
#include "native/backend/geometry/vertex_layout.h"

#include <fmt/format.h>
#include <xxhash.h>

#include <algorithm>
#include <cstring>
#include <utility>

namespace sarn::native {
namespace vertex_layout {
namespace {

uint64_t HashWords(const std::array<uint32_t, 4>& words, uint64_t seed) {
  return XXH3_64bits_withSeed(words.data(), sizeof(words), seed);
}

uint64_t LayoutKey(const HostLayout& layout) {
  uint64_t key = 0;
  for (const rhi::RenderInputElement& element : layout.Elements()) {
    // Each hash seeds the next, so the key depends on the order of the elements as well as on
    // their values.
    key = HashWords({element.location, static_cast<uint32_t>(element.format), element.slotIndex,
                     element.offset},
                    key);
  }
  std::array<uint32_t, kMaxStreams> strides;
  std::ranges::transform(layout.streams, strides.begin(), &StreamFormat::host_stride);
  return HashWords(strides, key);
}

// Returns the element's offset in the host vertex.
uint32_t Append(StreamFormat& stream, const VertexElement& element, const TypeInfo& type) {
  // The stride so far is where the next element begins: after a 12-byte element, a 4-byte one
  // lands at 12 and the stride becomes 16.
  const uint32_t host_offset = stream.host_stride;
  stream.elements[stream.element_count++] = {type, element.offset,
                                             static_cast<uint16_t>(host_offset)};
  stream.host_stride += type.host_size;
  stream.guest_extent = std::max<uint32_t>(stream.guest_extent, element.offset + type.guest_size);
  // Host offsets need no hashing, since they follow from the types and their order.
  stream.key = HashWords({element.type, element.offset, 0, 0}, stream.key);
  return host_offset;
}

}  // namespace

HostLayout Build(std::span<const VertexElement> declaration) {
  HostLayout layout;
  std::array<bool, kInputLocations> fed{};
  for (const VertexElement& element : declaration) {
    const std::optional<uint32_t> location = InputLocation(element.usage, element.usage_index);
    const std::optional<TypeInfo> type = Lookup(element.type);
    // Tested before `fed` is marked, so that an element left out here does not take the location
    // from a later one.
    if (!location || !type || element.stream >= kMaxStreams) continue;
    // A pipeline with two attributes at one location is invalid.
    if (std::exchange(fed[*location], true)) continue;
    const uint32_t host_offset = Append(layout.streams[element.stream], element, *type);
    layout.elements[layout.count++] = {
        SemanticName(element.usage), element.usage_index, *location,
        type->host_format,           element.stream,      host_offset};
  }
  layout.layout_key = LayoutKey(layout);
  return layout;
}

std::string DeclString(std::span<const VertexElement> declaration, const HostLayout& layout) {
  std::string text;
  for (const VertexElement& element : declaration) {
    text += fmt::format("{}.{}:{:06X}@{}+{} ", element.usage, element.usage_index, element.type,
                        element.stream, element.offset);
  }
  return text + fmt::format("| host {}", layout.count);
}

}  // namespace vertex_layout

bool LayoutMemo::Entry::Holds(std::span<const VertexElement> other) const {
  // A fresh entry has a count of SIZE_MAX and so matches no declaration, not even an empty one.
  return count == other.size() &&
         std::memcmp(declaration.data(), other.data(), other.size_bytes()) == 0;
}

const vertex_layout::HostLayout& LayoutMemo::Layout(std::span<const VertexElement> declaration) {
  if (entries_[last_].Holds(declaration)) return entries_[last_].layout;

  // Each hash has a single slot, so a colliding declaration overwrites the layout there. This is
  // why a returned reference lasts only until the next call.
  last_ = XXH3_64bits(declaration.data(), declaration.size_bytes()) % entries_.size();
  Entry& entry = entries_[last_];
  if (!entry.Holds(declaration)) {
    entry.count = declaration.size();
    std::ranges::copy(declaration, entry.declaration.begin());
    entry.layout = vertex_layout::Build(declaration);
  }
  return entry.layout;
}

}  // namespace sarn::native
