#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "native/backend/draw/prepared_draw.h"

namespace sarn::native {

// The lines of a dump's "commands.txt" that show a draw's vertex data. Each text is empty for a
// draw that it is not about, and else ends with a line break. Every read is checked.
class VertexText {
 public:
  VertexText(const PreparedDraw& draw, PhysicalMemory memory)
      : draw_(draw),
        command_(draw.command),
        memory_(memory),
        sources_(draw.packet, draw.command, memory, draw.vertex.indirect_fetch) {}

  // For a shader that fetches its own vertices: each element, and the start of its stream.
  std::string FetchTableLines() const;
  // The first element at both ends of a triangle strip or fan.
  std::string StripLine() const;
  // How often each byte of the first colour in a vertex buffer is 0 and 255.
  std::string ColorLine() const;
  // The scissor, viewport and vertices of one or two rectangles.
  std::string RectLine() const;

 private:
  // From the stream's offset on, whatever its size: to the end of guest memory or the inline data.
  std::span<const uint8_t> MemoryFrom(uint32_t stream) const;
  std::string FetchEntryLines(const VertexElement& element, uint32_t location) const;

  const PreparedDraw& draw_;
  const DrawCommand& command_;
  const PhysicalMemory memory_;
  const DrawSources sources_;
};

}  // namespace sarn::native
