// Turns a guest vertex declaration into the host's vertex input layout.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "native/packet/commands.h"
#include "native/xenos/vertex_formats.h"
#include "render_interface/pipeline.h"

namespace sarn::native {

// The binding of the zero vertex buffer, which feeds every input that a draw does not.
inline constexpr uint32_t kZeroVertexBinding = 15;

namespace vertex_layout {

struct ElementFormat {
  TypeInfo type;
  uint16_t guest_offset = 0;
  uint16_t host_offset = 0;
};

// How one guest stream's vertices become host vertices: its elements, packed tightly in the order
// of the declaration.
struct StreamFormat {
  std::array<ElementFormat, kMaxVertexElements> elements{};
  uint32_t element_count = 0;
  uint32_t host_stride = 0;
  uint32_t guest_extent = 0;  // Where the last-ending element ends in the guest vertex.
  uint64_t key = 0;           // Equal keys convert equal bytes alike.

  bool used() const { return element_count != 0; }
  std::span<const ElementFormat> Elements() const { return {elements.data(), element_count}; }
};

struct HostLayout {
  std::array<rhi::RenderInputElement, kMaxVertexElements> elements{};
  uint32_t count = 0;
  std::array<StreamFormat, kMaxStreams> streams{};
  // Names the vertex input of a pipeline. Stored in the warm-up file, so it must not change.
  uint64_t layout_key = 0;

  std::span<const rhi::RenderInputElement> Elements() const { return {elements.data(), count}; }
};

// Leaves out elements of an unknown type, without an input location or with that of an earlier
// element, or on a stream above 3.
HostLayout Build(std::span<const VertexElement> declaration);

// Such as "5.0:2C23A5@0+12 | host 1": usage, index, type, stream and offset of every element.
std::string DeclString(std::span<const VertexElement> declaration, const HostLayout& layout);

}  // namespace vertex_layout

// Remembers the layouts of recent declarations. Render thread only.
class LayoutMemo {
 public:
  // Valid until the next call.
  const vertex_layout::HostLayout& Layout(std::span<const VertexElement> declaration);

 private:
  struct Entry {
    bool Holds(std::span<const VertexElement> other) const;

    size_t count = SIZE_MAX;
    std::array<VertexElement, kMaxVertexElements> declaration{};
    vertex_layout::HostLayout layout;
  };

  std::array<Entry, 64> entries_;
  size_t last_ = 0;
};

}  // namespace sarn::native
